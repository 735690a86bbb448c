#include "app/open_dialog.h"

#include <QFileDialog>

bool TOpenDialog::ExecuteModal(QFileDialog& dialog) {
    return dialog.exec() == QDialog::Accepted;
}

bool TOpenDialog::Execute() {
    QFileDialog dialog(owner_);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);
    if (!execute_(dialog))
        return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return false;
    FileName = files.first();
    return true;
}
