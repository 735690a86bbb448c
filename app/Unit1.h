// Unit1: the main window TForm1, its one event and the listing conversion.
#pragma once

#include "app/open_dialog.h"
#include "ui_Unit1.h"

#include <QWidget>

#include <cstdint>

class TBackgroundConversion;

// The window, built from Unit1.ui: the button btnSelect and the text area MemoOut at
// fixed places, the file dialog OpenDialog1, and in the strip beside the button the
// progress of a conversion with its Cancel button, or where the last listing was saved.
class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT

public:
    explicit TForm1(TOpenDialog::ExecuteFn executeDialog = TOpenDialog::ExecuteModal,
                    QWidget* parent = nullptr);

    TOpenDialog OpenDialog1;

    // Builds the listing of the file at s in MemoOut and saves it to s + ".hex". The
    // window goes on handling events meanwhile, but starts no other conversion. Failures
    // leave as exceptions (ECancelled after a cancel); what was listed by then stays
    // visible, except after a cancel, which leaves MemoOut empty.
    void Convert(const QString& s);

    // The click on btnSelect: asks for a file and converts it. Failures leave it for the
    // application's error box.
    void btnSelectClick();

    // Converts each file in turn, as if chosen in the dialog; a failure is shown in the
    // error box before the next file, a cancel stops the rest.
    void ConvertFiles(const QStringList& paths);

    bool Converting() const { return conversion_ != nullptr; }
    // Stops the running conversion, if any.
    void CancelConversion();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class ConvertingState;

    void ShowProgress(std::int64_t bytesRead, std::int64_t inputBytes);
    void ShowStatus(const QString& text);

    TBackgroundConversion* conversion_ = nullptr;
};

// The single window, set at start-up.
extern TForm1* Form1;
