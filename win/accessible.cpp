#include "win/accessible.h"

#include <commctrl.h>
#include <ole2.h>
#include <oleacc.h>

#include <memory>
#include <new>
#include <optional>
#include <utility>

namespace quarvel {
namespace {

// IAccessible's interface ID, spelled out: mingw-w64's import library gives its symbol no
// value of the GUID, and an object asked for that is not found.
constexpr IID kAccessibleIid = {
    0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr UINT_PTR kSubclassId = 0x41434331; // "ACC1"

// UI Automation's LiveSetting property (LiveSetting_Property_GUID) and its value Polite (of
// enum LiveSetting), which mingw-w64's headers lack.
constexpr GUID kLiveSettingProperty = {
    0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr LONG kLivePolite = 1;

// A control's traits, shared by its window and the objects given out for it, which
// assistive technology may hold after the window is gone.
struct Registration {
    AccessibleTraits traits;
    bool alive = true; // the control exists: its traits' functions may be called
};

HRESULT ToBstr(const std::wstring& text, BSTR* result) {
    *result = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *result ? S_OK : E_OUTOFMEMORY;
}

// The control's client area as the traits say, the standard object's answers otherwise.
// Its window object (OBJID_WINDOW, the frame around the client area) takes the name alone.
class AccessibleControl final : public IAccessible, public IOleWindow {
public:
    AccessibleControl(HWND control, LONG objectId, IAccessible* standard,
                      std::shared_ptr<const Registration> registration)
        : control_(control), objectId_(objectId), standard_(standard),
          registration_(std::move(registration)) {
        standard_->AddRef();
    }
    AccessibleControl(const AccessibleControl&) = delete;
    AccessibleControl& operator=(const AccessibleControl&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
            IsEqualIID(iid, kAccessibleIid)) {
            *object = static_cast<IAccessible*>(this);
        } else if (IsEqualIID(iid, IID_IOleWindow)) {
            *object = static_cast<IOleWindow*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return left;
    }

    // IDispatch: clients call IAccessible's methods themselves.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    // IOleWindow: the control's window, for WindowFromAccessibleObject.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        *window = control_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IAccessible: what the traits say of the control itself.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (!Self(child) || !Traits().name)
            return standard_->get_accName(child, name);
        return Answer([&] { return ToBstr(Traits().name(), name); });
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        if (!Own(child) || !Traits().value)
            return standard_->get_accValue(child, value);
        return Answer([&] { return ToBstr(Traits().value(), value); });
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        if (!Own(child) || Traits().description.empty())
            return standard_->get_accDescription(child, description);
        return ToBstr(Traits().description, description);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!Own(child) || Traits().role == 0)
            return standard_->get_accRole(child, role);
        role->vt = VT_I4;
        role->lVal = Traits().role;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (!Own(child))
            return standard_->get_accState(child, state);
        VARIANT standard;
        VariantInit(&standard);
        LONG flags = 0;
        if (SUCCEEDED(standard_->get_accState(child, &standard)) && standard.vt == VT_I4)
            flags = standard.lVal;
        VariantClear(&standard);
        if (Traits().states)
            flags |= Traits().states();
        state->vt = VT_I4;
        state->lVal = flags;
        return S_OK;
    }

    // The rest as the standard object has it.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return standard_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        return standard_->get_accChildCount(count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return standard_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return standard_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return standard_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
        return standard_->get_accFocus(child);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return standard_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
        return standard_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT child) override {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
        return standard_->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return standard_->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return standard_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return standard_->put_accValue(child, value);
    }

private:
    ~AccessibleControl() { standard_->Release(); }

    const AccessibleTraits& Traits() const { return registration_->traits; }

    // The object itself, while its control exists; its children and a control gone are the
    // standard object's.
    bool Self(const VARIANT& child) const {
        return registration_->alive && child.vt == VT_I4 && child.lVal == CHILDID_SELF;
    }
    // The client area itself.
    bool Own(const VARIANT& child) const { return objectId_ == OBJID_CLIENT && Self(child); }

    // Nothing may unwind into the caller's frames.
    template <typename Call> static HRESULT Answer(Call call) {
        try {
            return call();
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_FAIL;
        }
    }

    HWND control_;
    LONG objectId_;
    IAccessible* standard_;
    std::shared_ptr<const Registration> registration_;
    LONG references_ = 1;
};

// The object for WM_GETOBJECT, or nothing (then the system makes the standard one).
std::optional<LRESULT> AnswerFor(HWND control, LONG objectId, WPARAM flags,
                                 const std::shared_ptr<Registration>& registration) {
    IAccessible* standard = nullptr;
    if (FAILED(CreateStdAccessibleObject(control, objectId, kAccessibleIid,
                                         reinterpret_cast<void**>(&standard))))
        return std::nullopt;
    auto* object = new (std::nothrow) AccessibleControl(control, objectId, standard, registration);
    standard->Release();
    if (!object)
        return std::nullopt;
    const LRESULT answer =
        LresultFromObject(kAccessibleIid, flags, static_cast<IAccessible*>(object));
    object->Release();
    return answer;
}

// Calls use with the system's property service, if there is one.
template <typename Use> void WithPropertyServices(Use use) {
    IAccPropServices* services = nullptr;
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, reinterpret_cast<void**>(&services))) ||
        !services)
        return;
    use(*services);
    services->Release();
}

void MarkLiveRegion(HWND control) {
    WithPropertyServices([control](IAccPropServices& services) {
        VARIANT polite;
        VariantInit(&polite);
        polite.vt = VT_I4;
        polite.lVal = kLivePolite;
        services.SetHwndProp(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                             kLiveSettingProperty, polite);
    });
}

// The mark is kept by the service, not the window: it goes before the window does.
void UnmarkLiveRegion(HWND control) {
    WithPropertyServices([control](IAccPropServices& services) {
        services.ClearHwndProps(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                &kLiveSettingProperty, 1);
    });
}

// The client area is the traits'; the window object is named as the client area, where the
// traits name it: the standard one may take the window's text, which for the text area is
// the whole listing.
LRESULT CALLBACK AnswerForControl(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                  UINT_PTR, DWORD_PTR data) {
    auto* registration = reinterpret_cast<std::shared_ptr<Registration>*>(data);
    if (message == WM_GETOBJECT) {
        const auto objectId = static_cast<LONG>(static_cast<DWORD>(lParam));
        if (objectId == OBJID_CLIENT || (objectId == OBJID_WINDOW && (*registration)->traits.name))
            if (const auto answer = AnswerFor(control, objectId, wParam, *registration))
                return *answer;
    } else if (message == WM_NCDESTROY) {
        if ((*registration)->traits.liveRegion)
            UnmarkLiveRegion(control);
        (*registration)->alive = false;
        RemoveWindowSubclass(control, AnswerForControl, kSubclassId);
        delete registration;
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

} // namespace

void MakeAccessible(HWND control, AccessibleTraits traits) {
    auto shared = std::make_shared<Registration>();
    shared->traits = std::move(traits);
    auto* registration = new std::shared_ptr<Registration>(std::move(shared));
    const bool liveRegion = (*registration)->traits.liveRegion;
    if (!SetWindowSubclass(control, AnswerForControl, kSubclassId,
                           reinterpret_cast<DWORD_PTR>(registration))) {
        delete registration; // the standard object answers alone
        return;
    }
    if (liveRegion)
        MarkLiveRegion(control);
}

void AccessibleNameChanged(HWND control) {
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, control, OBJID_CLIENT, CHILDID_SELF);
}

void AccessibleValueChanged(HWND control) {
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, control, OBJID_CLIENT, CHILDID_SELF);
}

// UI Automation reads the live region's name anew, and a screen reader speaks it.
void AccessibleLiveRegionChanged(HWND control) {
    NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, control, OBJID_CLIENT, CHILDID_SELF);
}

} // namespace quarvel
