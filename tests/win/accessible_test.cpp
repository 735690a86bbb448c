// What the window's accessibility asks of the system's property service (run by
// window_wine_test.sh, on a display). Wine's service keeps no property (it answers E_NOTIMPL),
// so a service of the test's own, registered for the service's class in this process,
// records what is asked of it.
#include "win/Unit1.h"
#include "win/accessible.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The system's property service class (CLSID_AccPropServices) and UI Automation's
// LiveSetting property, as Windows' SDK spells them.
constexpr CLSID kPropertyServicesClass = {
    0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr IID kPropertyServicesIid = {
    0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};

std::string GuidText(const GUID& guid) {
    wchar_t text[40];
    const int length = StringFromGUID2(guid, text, 40);
    return length > 0 ? std::string(text, text + length - 1) : "?";
}

// A property service that writes down each call, naming windows by their class, and its own
// class factory. It lives as long as the test; its references are not counted.
class RecordingServices final : public IAccPropServices, public IClassFactory {
public:
    const std::vector<std::string>& Calls() const { return calls_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kPropertyServicesIid)) {
            *object = static_cast<IAccPropServices*>(this);
        } else if (IsEqualIID(iid, IID_IClassFactory)) {
            *object = static_cast<IClassFactory*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // IClassFactory
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        return outer ? CLASS_E_NOAGGREGATION : QueryInterface(iid, object);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

    // What a window's properties are told.
    HRESULT STDMETHODCALLTYPE SetHwndProp(HWND window, DWORD object, DWORD child,
                                          MSAAPROPID property, VARIANT value) override {
        calls_.push_back("SetHwndProp(" + Window(window, object, child) + ", " +
                         GuidText(property) + ", " +
                         (value.vt == VT_I4 ? "VT_I4 " + std::to_string(value.lVal)
                                            : "type " + std::to_string(value.vt)) +
                         ")");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ClearHwndProps(HWND window, DWORD object, DWORD child,
                                             const MSAAPROPID* properties, int count) override {
        std::string call = "ClearHwndProps(" + Window(window, object, child);
        for (int i = 0; i < count; ++i)
            call += ", " + GuidText(properties[i]);
        calls_.push_back(call + ")");
        return S_OK;
    }

    // The rest is not for windows' own properties.
    HRESULT STDMETHODCALLTYPE SetHwndPropStr(HWND, DWORD, DWORD, MSAAPROPID, LPCWSTR) override {
        return Unexpected("SetHwndPropStr");
    }
    HRESULT STDMETHODCALLTYPE SetHwndPropServer(HWND, DWORD, DWORD, const MSAAPROPID*, int,
                                                IAccPropServer*, AnnoScope) override {
        return Unexpected("SetHwndPropServer");
    }
    HRESULT STDMETHODCALLTYPE SetPropValue(const BYTE*, DWORD, MSAAPROPID, VARIANT) override {
        return Unexpected("SetPropValue");
    }
    HRESULT STDMETHODCALLTYPE SetPropServer(const BYTE*, DWORD, const MSAAPROPID*, int,
                                            IAccPropServer*, AnnoScope) override {
        return Unexpected("SetPropServer");
    }
    HRESULT STDMETHODCALLTYPE ClearProps(const BYTE*, DWORD, const MSAAPROPID*, int) override {
        return Unexpected("ClearProps");
    }
    HRESULT STDMETHODCALLTYPE ComposeHwndIdentityString(HWND, DWORD, DWORD, BYTE**,
                                                        DWORD*) override {
        return Unexpected("ComposeHwndIdentityString");
    }
    HRESULT STDMETHODCALLTYPE DecomposeHwndIdentityString(const BYTE*, DWORD, HWND*, DWORD*,
                                                          DWORD*) override {
        return Unexpected("DecomposeHwndIdentityString");
    }
    HRESULT STDMETHODCALLTYPE SetHmenuProp(HMENU, DWORD, MSAAPROPID, VARIANT) override {
        return Unexpected("SetHmenuProp");
    }
    HRESULT STDMETHODCALLTYPE SetHmenuPropStr(HMENU, DWORD, MSAAPROPID, LPCWSTR) override {
        return Unexpected("SetHmenuPropStr");
    }
    HRESULT STDMETHODCALLTYPE SetHmenuPropServer(HMENU, DWORD, const MSAAPROPID*, int,
                                                 IAccPropServer*, AnnoScope) override {
        return Unexpected("SetHmenuPropServer");
    }
    HRESULT STDMETHODCALLTYPE ClearHmenuProps(HMENU, DWORD, const MSAAPROPID*, int) override {
        return Unexpected("ClearHmenuProps");
    }
    HRESULT STDMETHODCALLTYPE ComposeHmenuIdentityString(HMENU, DWORD, BYTE**, DWORD*) override {
        return Unexpected("ComposeHmenuIdentityString");
    }
    HRESULT STDMETHODCALLTYPE DecomposeHmenuIdentityString(const BYTE*, DWORD, HMENU*,
                                                           DWORD*) override {
        return Unexpected("DecomposeHmenuIdentityString");
    }

private:
    // The window's class, then its object and child as signed numbers.
    static std::string Window(HWND window, DWORD object, DWORD child) {
        wchar_t name[64];
        const int length = GetClassNameW(window, name, 64);
        return std::string(name, name + length) + ", " + std::to_string(static_cast<LONG>(object)) +
               ", " + std::to_string(static_cast<LONG>(child));
    }
    HRESULT Unexpected(const char* method) {
        calls_.push_back(method);
        return E_NOTIMPL;
    }

    std::vector<std::string> calls_;
};

// Each test with the recording service in place of the system's, in an apartment.
class AccessibleTest : public ::testing::Test {
protected:
    AccessibleTest() {
        EXPECT_EQ(OleInitialize(nullptr), S_OK);
        EXPECT_EQ(CoRegisterClassObject(kPropertyServicesClass,
                                        static_cast<IClassFactory*>(&services_),
                                        CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &registration_),
                  S_OK);
    }
    ~AccessibleTest() override {
        CoRevokeClassObject(registration_);
        OleUninitialize();
    }

    RecordingServices services_;
    DWORD registration_ = 0;
};

struct LiveRegionCase {
    const char* name;
    bool liveRegion;
    std::vector<std::string> calls; // from MakeAccessible to the control's end
};

const LiveRegionCase kLiveRegionCases[] = {
    {"a live region is polite on its client area until it goes",
     true,
     {"SetHwndProp(Static, -4, 0, {C12BCD8E-2A8E-4950-8AE7-3625111D58EB}, VT_I4 1)",
      "ClearHwndProps(Static, -4, 0, {C12BCD8E-2A8E-4950-8AE7-3625111D58EB})"}},
    {"any other control has no property of the service", false, {}},
};

TEST_F(AccessibleTest, LiveRegionIsMarkedWithTheSystemsPropertyService) {
    for (const LiveRegionCase& c : kLiveRegionCases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = services_.Calls().size();
        HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                      nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        HWND control = CreateWindowExW(0, L"STATIC", L"Saved", WS_CHILD | WS_VISIBLE, 0, 0, 200, 20,
                                       parent, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(control, nullptr);
        quarvel::AccessibleTraits traits;
        traits.role = ROLE_SYSTEM_STATICTEXT;
        traits.liveRegion = c.liveRegion;
        quarvel::MakeAccessible(control, traits);
        quarvel::AccessibleLiveRegionChanged(control);
        DestroyWindow(parent); // and the control with it
        EXPECT_EQ(
            std::vector<std::string>(services_.Calls().begin() + before, services_.Calls().end()),
            c.calls);
    }
}

// Of the window's controls, the status strip alone is a live region: its verdicts are
// announced, the rest is read where the focus goes.
TEST_F(AccessibleTest, TheWindowsStatusStripIsItsLiveRegion) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    TForm1::RegisterClasses(GetModuleHandleW(nullptr));
    {
        TForm1 form(GetModuleHandleW(nullptr));
        EXPECT_EQ(
            services_.Calls(),
            std::vector<std::string>{
                "SetHwndProp(Static, -4, 0, {C12BCD8E-2A8E-4950-8AE7-3625111D58EB}, VT_I4 1)"});
    }
    EXPECT_EQ(services_.Calls(),
              (std::vector<std::string>{
                  "SetHwndProp(Static, -4, 0, {C12BCD8E-2A8E-4950-8AE7-3625111D58EB}, VT_I4 1)",
                  "ClearHwndProps(Static, -4, 0, {C12BCD8E-2A8E-4950-8AE7-3625111D58EB})"}));
}

} // namespace
