#include "app/Unit1.h"

#include "app/application.h"
#include "app/conversion.h"
#include "engine/listing.h"
#include "platform/errors.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <utility>

TForm1* Form1 = nullptr;

namespace {

// What a drop brings to convert: local files, no folders. Anything else gives none.
QStringList DroppedFiles(const QMimeData* mime) {
    if (!mime || !mime->hasUrls())
        return {};
    QStringList files;
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile() || QFileInfo(url.toLocalFile()).isDir())
            return {};
        files << url.toLocalFile();
    }
    return files;
}

// The size of a regular file; 0 for anything else, whose length is not known ahead.
std::int64_t RegularFileSize(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return 0;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

// A document made for a listing, until the text area takes it over.
struct PendingDocument {
    TMemo& memo;
    void* document = nullptr;
    ~PendingDocument() {
        if (document) // no text came
            memo.ReleaseDocument(document);
    }
};

bool IsEnter(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

} // namespace

// The window while a conversion runs: the button, the text area's editing and drops are
// off, and the progress with its Cancel button stands beside the button. Left on every
// way out of the conversion.
class TForm1::ConvertingState {
public:
    ConvertingState(TForm1& form, TBackgroundConversion& conversion) : form_(form) {
        form_.conversion_ = &conversion;
        form_.lblStatus->hide();
        form_.progressBar->show();
        form_.btnCancel->show();
        if (form_.btnSelect->hasFocus())
            form_.btnCancel->setFocus();
        form_.btnSelect->setEnabled(false);
        form_.MemoOut->setReadOnly(true);
        form_.MemoOut->SetUndoCollection(false); // a second copy of the listing otherwise
    }
    ~ConvertingState() {
        form_.conversion_ = nullptr;
        form_.btnSelect->setEnabled(true);
        if (form_.btnCancel->hasFocus())
            form_.btnSelect->setFocus();
        form_.btnCancel->hide();
        form_.progressBar->hide();
        form_.lblStatus->show();
        form_.MemoOut->setReadOnly(false);
        form_.MemoOut->SetUndoCollection(true);
    }
    ConvertingState(const ConvertingState&) = delete;
    ConvertingState& operator=(const ConvertingState&) = delete;

private:
    TForm1& form_;
};

TForm1::TForm1(TOpenDialog::ExecuteFn executeDialog, QWidget* parent)
    : QWidget(parent), OpenDialog1(this, std::move(executeDialog)) {
    setupUi(this);
    connect(btnSelect, &QPushButton::clicked, this,
            [this] { RunHandler([this] { btnSelectClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &TForm1::CancelConversion);
    MemoOut->setFont(font()); // the editor draws with its own style fonts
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
}

void TForm1::btnSelectClick() {
    if (OpenDialog1.Execute())
        Convert(OpenDialog1.FileName);
}

void TForm1::Convert(const QString& s) {
    if (conversion_)
        throw std::logic_error("A conversion is already running");
    const std::string path = QFile::encodeName(s).toStdString();
    const std::int64_t inputBytes = RegularFileSize(path);
    ShowStatus(QString());
    MemoOut->NewDocument();

    // Room for the whole listing is made on the worker thread (a long listing's takes a
    // noticeable while) and taken into the text area with the first text.
    const std::size_t capacity =
        quarvel::ListingSizeEstimate(inputBytes, quarvel::ListingName(path));
    PendingDocument room{*MemoOut};
    TBackgroundConversion conversion(
        [&] { room.document = MemoOut->CreateDocument(capacity); },
        [&](std::string_view text) {
            if (room.document)
                MemoOut->UseDocument(std::exchange(room.document, nullptr));
            MemoOut->AppendBytes(text);
        },
        [this, inputBytes](std::int64_t done) { ShowProgress(done, inputBytes); });
    {
        ConvertingState converting(*this, conversion);
        ShowProgress(0, inputBytes);
        try {
            conversion.Run(path);
        } catch (const quarvel::ECancelled&) {
            MemoOut->NewDocument();
            throw;
        }
    }
    const QString listing = QFile::decodeName(quarvel::ListingPath(path).c_str());
    ShowStatus(QStringLiteral("Saved %1 (%2 bytes)")
                   .arg(listing, QLocale(QLocale::English).toString(QFileInfo(listing).size())));
}

void TForm1::ConvertFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        bool cancelled = false;
        RunHandler([&] {
            try {
                OpenDialog1.Remember(QFileInfo(path).absoluteFilePath());
                Convert(OpenDialog1.FileName);
            } catch (const quarvel::ECancelled&) {
                cancelled = true;
            }
        });
        if (cancelled || !isVisible())
            break;
    }
}

void TForm1::CancelConversion() {
    if (conversion_)
        conversion_->Cancel();
}

void TForm1::ShowProgress(std::int64_t bytesRead, std::int64_t inputBytes) {
    if (inputBytes > 0) { // percent of a file's size
        progressBar->setRange(0, 100);
        progressBar->setValue(
            static_cast<int>(std::min<std::int64_t>(bytesRead * 100 / inputBytes, 100)));
        progressBar->setFormat(QStringLiteral("%p%"));
    } else { // MiB read from a stream
        progressBar->setRange(0, 1);
        progressBar->setValue(0);
        progressBar->setFormat(QStringLiteral("%1 MiB read").arg(bytesRead >> 20));
    }
}

void TForm1::ShowStatus(const QString& text) {
    lblStatus->setToolTip(text);
    lblStatus->setText(
        lblStatus->fontMetrics().elidedText(text, Qt::ElideMiddle, lblStatus->width()));
}

// Enter presses a focused button too, as Space does.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<QPushButton*>(watched);
    if (button && event->type() == QEvent::KeyPress && IsEnter(*static_cast<QKeyEvent*>(event))) {
        button->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && conversion_)
        CancelConversion();
    else
        QWidget::keyPressEvent(event);
}

// Closing during a conversion cancels it; the program then ends once it has stopped.
void TForm1::closeEvent(QCloseEvent* event) {
    CancelConversion();
    event->accept();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!conversion_ && !DroppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (!conversion_ && !DroppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

// The files are converted after the drop has been answered, so that the program they
// were dragged from is not kept waiting for the conversions.
void TForm1::dropEvent(QDropEvent* event) {
    const QStringList files = DroppedFiles(event->mimeData());
    if (conversion_ || files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    QTimer::singleShot(0, this, [this, files] { ConvertFiles(files); });
}
