#include "Unit1.h"

#include "application.h"
#include "listing.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>

TForm1* Form1 = nullptr;

namespace {

// Shows the busy cursor for as long as it lives, whichever way the scope is left.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Keeps MemoOut's lines in one update, ended on every way out so that the lines added
// before a failure reach the screen.
class LinesUpdate {
public:
    LinesUpdate(TMemoLines& lines, std::size_t expectedBytes) : lines_(lines) {
        lines_.BeginUpdate(expectedBytes);
    }
    ~LinesUpdate() { lines_.EndUpdate(); }
    LinesUpdate(const LinesUpdate&) = delete;
    LinesUpdate& operator=(const LinesUpdate&) = delete;

private:
    TMemoLines& lines_;
};

// About how long the listing of the file at path is: 83 bytes for every 16 input bytes
// and a label line for every 128. The text area makes room for it at once instead of
// moving the text again and again while it grows.
std::size_t ListingSizeHint(const QString& s, const std::string& path) {
    const qint64 inputBytes = QFileInfo(s).size(); // 0 when there is no such file
    const std::size_t labelBytes = quarvel::ListingName(path).size() + 14;
    const auto bytes = static_cast<std::size_t>(std::max<qint64>(inputBytes, 0));
    return bytes / 16 * 83 + (bytes / 128 + 1) * labelBytes + 100;
}

} // namespace

TForm1::TForm1(TOpenDialog::ExecuteFn executeDialog, QWidget* parent)
    : QWidget(parent), OpenDialog1(this, std::move(executeDialog)) {
    setupUi(this);
    connect(btnSelect, &QPushButton::clicked, this,
            [this] { RunHandler([this] { btnSelectClick(); }); });
    MemoOut->setFont(font()); // the editor draws with its own style fonts
}

void TForm1::btnSelectClick() {
    if (OpenDialog1.Execute())
        Convert(OpenDialog1.FileName);
}

void TForm1::Convert(const QString& s) {
    BusyCursor busy;
    const std::string path = QFile::encodeName(s).toStdString();
    LinesUpdate update(MemoOut->Lines(), ListingSizeHint(s, path));
    quarvel::Convert(path, MemoOut->Lines());
}
