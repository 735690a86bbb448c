// OpenDialog1: the platform's file-open dialog, remembering the last confirmed file.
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

    explicit TOpenDialog(QWidget* owner, ExecuteFn execute = ExecuteModal)
        : owner_(owner), execute_(std::move(execute)) {}

    // Opens the dialog with FileName filled in; on confirmation FileName becomes the
    // chosen file's full path. A typed name need not exist.
    bool Execute();

    QString FileName;

private:
    QWidget* owner_;
    ExecuteFn execute_;
};
