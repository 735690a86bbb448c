// OpenDialog1: the platform's file-open dialog, remembering the last confirmed file, also
// from one run of the program to the next.
#pragma once

#include <QString>

#include <functional>

class QFileDialog;
class QWidget;

class TOpenDialog {
public:
    // Shows the prepared dialog and tells whether the user confirmed a file. Tests answer
    // it themselves instead of waiting on a modal dialog.
    using ExecuteFn = std::function<bool(QFileDialog& dialog)>;
    static bool ExecuteModal(QFileDialog& dialog);

    // FileName starts as the file remembered from the last run, if any.
    explicit TOpenDialog(QWidget* owner, ExecuteFn execute = ExecuteModal);

    // Opens the dialog with FileName filled in; on confirmation FileName becomes the
    // chosen file's full path. A typed name need not exist.
    bool Execute();

    // Makes path the last chosen file, as if confirmed in the dialog.
    void Remember(const QString& path);

    QString FileName;

private:
    QWidget* owner_;
    ExecuteFn execute_;
};
