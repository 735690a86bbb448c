// Unit1: the main window TForm1, its one event and the listing conversion.
#pragma once

#include "app/open_dialog.h"
#include "ui_Unit1.h"

#include <QWidget>

// The window, built from Unit1.ui: the button btnSelect and the text area MemoOut at
// fixed places, and the file dialog OpenDialog1.
class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT

public:
    explicit TForm1(TOpenDialog::ExecuteFn executeDialog = TOpenDialog::ExecuteModal,
                    QWidget* parent = nullptr);

    TOpenDialog OpenDialog1;

    // Builds the listing of the file at s in MemoOut and saves it to s + ".hex". Failures
    // leave as exceptions; what was listed by then stays visible.
    void Convert(const QString& s);

    // The click on btnSelect: asks for a file and converts it. Failures leave it for the
    // application's error box.
    void btnSelectClick();
};

// The single window, set at start-up.
extern TForm1* Form1;
