#include "app/Unit1.h"

#include "app/accessibility.h"
#include "app/application.h"
#include "platform/posix/signal_events.h"
#include "session/window_layout.h"
#include "session/window_texts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <utility>

TForm1* Form1 = nullptr;

namespace quarvel {
namespace {

// How long one turn of the event loop may spend showing text.
constexpr std::chrono::milliseconds kDeliverBudget(15);
// Between the status strip and the window's right edge, as beside the text area.
constexpr int kStatusMargin = 8;

// A path's bytes, as the system takes them. (This window is built for POSIX systems; the
// Windows window has its own front end.)
std::string PathBytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString Shown(const std::string& text) {
    return QFile::decodeName(QByteArray::fromStdString(text));
}

// A local file's path from a URL, byte for byte: a name that is not UTF-8 stays
// percent-encoded in the URL and is decoded here to its bytes.
std::string LocalPathBytes(const QUrl& url) {
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

// What a drop brings to convert: local paths (the controller leaves folders out). Anything
// else gives none.
std::vector<std::string> DroppedFiles(const QMimeData* mime) {
    if (!mime || !mime->hasUrls())
        return {};
    std::vector<std::string> files;
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile())
            return {};
        files.push_back(LocalPathBytes(url));
    }
    return files;
}

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error || path.empty() ? path : absolute.string();
}

bool IsEnter(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

} // namespace
} // namespace quarvel

TForm1::TForm1(TOpenDialog::ExecuteFn executeDialog, QWidget* parent)
    : QWidget(parent), OpenDialog1(this, std::move(executeDialog)),
      controller_(ControllerOptions()), presenter_(controller_, *this) {
    setupUi(this);
    designedClient_ = size();
    designedMemo_ = MemoOut->geometry();
    connect(btnSelect, &QPushButton::clicked, this,
            [this] { quarvel::RunHandler([this] { btnSelectClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &TForm1::CancelConversion);
    MemoOut->setFont(font()); // the editor draws with its own style fonts
    MemoOut->setAccessibleName(quarvel::kListingAccessibleName);
    MemoOut->setAccessibleDescription(quarvel::kListingAccessibleDescription);
    progressBar->setAccessibleName(quarvel::kProgressAccessibleName);
    lblStatus->setAccessibleName(quarvel::kStatusAccessibleName);
    // The progress is a part of the strip, as a screen reader reads a status bar's parts.
    const QRect progressArea = progressBar->geometry().translated(-lblStatus->pos());
    progressBar->setParent(lblStatus);
    progressBar->setGeometry(progressArea);
    btnSelect->installEventFilter(this);
    btnCancel->installEventFilter(this);
    auto* open = new QShortcut(QKeySequence::Open, this);
    connect(open, &QShortcut::activated, btnSelect, &QPushButton::click);
    setAcceptDrops(true);
    // Styles draw the focus frame only after the keyboard has moved the focus, and Qt
    // forgets that on every other focus change: keep it, so that the focused button
    // always shows where Enter and Space go.
    setAttribute(Qt::WA_KeyboardFocusChange);
    connect(qApp, &QApplication::focusChanged, this,
            [this] { setAttribute(Qt::WA_KeyboardFocusChange); });

    deliverTimer_.setSingleShot(true);
    connect(&deliverTimer_, &QTimer::timeout, this, [this] { presenter_.Deliver(); });
    connect(&progressTimer_, &QTimer::timeout, this, [this] { presenter_.Tick(); });
}

quarvel::WindowController::Options TForm1::ControllerOptions() {
    quarvel::WindowController::Options options;
    options.absolute = quarvel::AbsolutePath;
    // The session's worker wakes this thread through a queued call; the controller ends
    // its sessions (their workers joined) before this window goes.
    options.wake = [this] {
        QMetaObject::invokeMethod(
            this, [this] { presenter_.Deliver(); }, Qt::QueuedConnection);
    };
    options.deliverBudget = quarvel::kDeliverBudget;
    options.room.make = [this](std::uint64_t bytes, std::uint64_t lines) {
        return MemoOut->CreateDocument(bytes, lines);
    };
    options.room.release = [this](void* room) { MemoOut->ReleaseCreatedDocument(room); };
    options.moveToRoom = [this](void* room) { return MemoOut->MoveToDocument(room); };
    return options;
}

// The conversion first: its worker may be making a document in MemoOut.
TForm1::~TForm1() {
    controller_.Stop();
}

void TForm1::btnSelectClick() {
    if (!Converting() && OpenDialog1.Execute())
        Convert(OpenDialog1.FileName);
}

bool TForm1::Convert(const QString& s) {
    return presenter_.Present(controller_.StartChosen(quarvel::PathBytes(s)));
}

bool TForm1::ConvertFiles(const std::vector<std::string>& paths) {
    return presenter_.Present(controller_.StartGiven(paths));
}

void TForm1::CancelConversion() {
    presenter_.Present(controller_.Cancel());
}

void TForm1::EndOnSignal(int signal) {
    presenter_.Present(controller_.Signal(signal));
}

void TForm1::ClearText() {
    MemoOut->NewDocument();
}

void TForm1::AppendText(std::string_view text) {
    MemoOut->AppendBytes(text);
}

void TForm1::RememberFile(const std::string& path) {
    OpenDialog1.Remember(QByteArray::fromStdString(path));
}

// The progress stands in the strip, which says nothing meanwhile but stays, so that a screen
// reader finds it and its progress; drops are refused by AnswerDrag.
void TForm1::ShowConverting(bool converting) {
    progressBar->setVisible(converting);
    MemoOut->setReadOnly(converting);
    MemoOut->SetUndoCollection(!converting);
}

void TForm1::ShowCancel(bool shown) {
    btnCancel->setVisible(shown);
}

void TForm1::EnableSelect(bool enabled) {
    btnSelect->setEnabled(enabled);
}

quarvel::Control TForm1::Focused() const {
    if (btnSelect->hasFocus())
        return quarvel::Control::kSelect;
    if (btnCancel->hasFocus())
        return quarvel::Control::kCancel;
    return MemoOut->hasFocus() ? quarvel::Control::kText : quarvel::Control::kOther;
}

void TForm1::Focus(quarvel::Control control) {
    switch (control) {
    case quarvel::Control::kSelect:
        btnSelect->setFocus();
        break;
    case quarvel::Control::kCancel:
        btnCancel->setFocus();
        break;
    case quarvel::Control::kText:
        MemoOut->setFocus();
        break;
    case quarvel::Control::kOther:
        break;
    }
}

void TForm1::StartProgressTimer(std::chrono::milliseconds interval) {
    progressTimer_.start(interval);
}

void TForm1::DeliverSoon() {
    deliverTimer_.start(0);
}

void TForm1::StopTimers() {
    progressTimer_.stop();
    deliverTimer_.stop();
}

void TForm1::EndBySignal(int signal) {
    quarvel::posix::EndBySignal(signal);
}

void TForm1::ShowErrorBox(const std::string& text) {
    if (auto* application = qobject_cast<TApplication*>(QCoreApplication::instance()))
        application->ShowError(quarvel::Shown(text));
}

void TForm1::ShowProgress(const quarvel::ProgressView& progress) {
    progressBar->setRange(0, progress.percent ? 100 : 1);
    progressBar->setValue(progress.percent.value_or(0));
    progressBar->setFormat(quarvel::Shown(progress.text));
    const QString name = quarvel::Shown(quarvel::ProgressAccessibleName(progress.text));
    if (progressBar->accessibleName() != name) // each change is told
        progressBar->setAccessibleName(name);
}

void TForm1::ShowStatus(const quarvel::StatusView& status) {
    const QString before = QString::fromStdString(status_.Whole());
    status_ = status.text;
    lblStatus->setToolTip(quarvel::Shown(status.tooltip));
    FitStatus();
    quarvel::AnnounceStatus(*lblStatus, before, QString::fromStdString(status_.Whole()));
}

// The strip reaches the window's right edge, as the text area does; the path in its text
// is shortened to fit, the rest kept whole (and cut at the end only when even that is long).
void TForm1::FitStatus() {
    const QRect area = lblStatus->geometry();
    lblStatus->setGeometry(area.x(), area.y(),
                           std::max(0, width() - area.x() - quarvel::kStatusMargin), area.height());
    const QFontMetrics metrics = lblStatus->fontMetrics();
    const std::string fitted =
        quarvel::FitStatus(status_, lblStatus->width(), [&](const std::string& text) {
            return metrics.horizontalAdvance(QString::fromUtf8(text));
        });
    const QString text = QString::fromUtf8(fitted);
    lblStatus->setText(metrics.horizontalAdvance(text) <= lblStatus->width()
                           ? text
                           : metrics.elidedText(text, Qt::ElideRight, lblStatus->width()));
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceMemo();
    FitStatus();
}

void TForm1::FitToWorkArea() {
    if (const QScreen* shownOn = screen())
        FitInto(shownOn->availableGeometry());
}

// A frame the window manager gave the window after its last fit (the first, made before
// the window was shown and framed) moves the window; one it takes maximized stays.
void TForm1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (windowHandle() && windowHandle()->frameMargins() != fittedFrame_ &&
        !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        FitToWorkArea();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (QWindow* window = windowHandle())
        connect(window, &QWindow::screenChanged, this, &TForm1::FitToWorkArea,
                Qt::UniqueConnection);
}

void TForm1::FitInto(const QRect& work) {
    fittedFrame_ = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    // At a fractional scale the frame is not a whole number of the window's pixels, and Qt
    // rounds it: a pixel more on each side keeps all of it inside.
    const qreal scale = devicePixelRatioF();
    const QMargins frame = fittedFrame_.isNull() || scale == std::floor(scale)
                               ? fittedFrame_
                               : fittedFrame_ + QMargins(1, 1, 1, 1);
    const quarvel::Box place =
        quarvel::FitInside({x(), y(), designedClient_.width() + frame.left() + frame.right(),
                            designedClient_.height() + frame.top() + frame.bottom()},
                           {work.x(), work.y(), work.width(), work.height()});
    resize(place.width - frame.left() - frame.right(), place.height - frame.top() - frame.bottom());
    move(place.x, place.y); // a window's move places its frame
}

// MemoOut at its designed place, shrunk by as much as the window is smaller than designed
// so that its scroll bars stay in reach; never larger.
void TForm1::PlaceMemo() {
    MemoOut->resize(
        quarvel::ShrunkWith(designedMemo_.width(), designedClient_.width(), width()),
        quarvel::ShrunkWith(designedMemo_.height(), designedClient_.height(), height()));
}

// Enter presses a focused button too, as Space does.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<QPushButton*>(watched);
    if (button && event->type() == QEvent::KeyPress &&
        quarvel::IsEnter(*static_cast<QKeyEvent*>(event))) {
        button->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && Converting())
        CancelConversion();
    else
        QWidget::keyPressEvent(event);
}

// Closing during a conversion cancels it and the files queued after it; the program ends
// once the worker has stopped.
void TForm1::closeEvent(QCloseEvent* event) {
    presenter_.Present(controller_.Close());
    event->accept();
}

// Drops are taken as copies: after a move, the program the files came from may delete them.
// While a conversion runs none is taken, and the program dragging shows it cannot drop.
void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    AnswerDrag(*event);
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    AnswerDrag(*event);
}

void TForm1::AnswerDrag(QDragMoveEvent& event) {
    if (!Converting() && !quarvel::DroppedFiles(event.mimeData()).empty()) {
        event.setDropAction(Qt::CopyAction);
        event.accept();
    } else {
        event.ignore();
    }
}

void TForm1::dropEvent(QDropEvent* event) {
    const std::vector<std::string> files = quarvel::DroppedFiles(event->mimeData());
    if (Converting() || files.empty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    ConvertFiles(files);
}
