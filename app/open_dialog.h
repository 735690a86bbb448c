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
    // ... given as its bytes, as the system takes them: a name that is not UTF-8 is kept
    // as it is, and the dialog opens in its folder when it cannot show the name itself.
    void Remember(const QByteArray& path);

    QString FileName;

private:
    QByteArray bytes_; // FileName as the system takes it
    QWidget* owner_;
    ExecuteFn execute_;
};
