#include "app/Unit1.h"

#include "app/application.h"
#include "engine/listing.h"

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
    const qint64 inputBytes = std::max<qint64>(QFileInfo(s).size(), 0); // 0: no such file
    LinesUpdate update(MemoOut->Lines(),
                       quarvel::ListingSizeEstimate(inputBytes, quarvel::ListingName(path)));
    quarvel::Convert(path, MemoOut->Lines());
}
