#include "Unit1.h"

#include "listing.h"

#include <QFile>
#include <QGuiApplication>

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
    explicit LinesUpdate(TMemoLines& lines) : lines_(lines) { lines_.BeginUpdate(); }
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
    MemoOut->setFont(font()); // the editor draws with its own style fonts
}

void TForm1::btnSelectClick() {
    if (OpenDialog1.Execute())
        Convert(OpenDialog1.FileName);
}

void TForm1::Convert(const QString& s) {
    BusyCursor busy;
    LinesUpdate update(MemoOut->Lines());
    quarvel::Convert(QFile::encodeName(s).toStdString(), MemoOut->Lines());
}
