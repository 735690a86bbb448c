#include "app/open_dialog.h"

#include <QFileDialog>
#include <QSettings>

namespace quarvel {
namespace {

constexpr auto kLastFileKey = "OpenDialog1/FileName";

QSettings Settings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quarvel"),
                     QStringLiteral("quarvel"));
}

} // namespace
} // namespace quarvel

bool TOpenDialog::ExecuteModal(QFileDialog& dialog) {
    return dialog.exec() == QDialog::Accepted;
}

TOpenDialog::TOpenDialog(QWidget* owner, ExecuteFn execute)
    : FileName(quarvel::Settings().value(quarvel::kLastFileKey).toString()), owner_(owner),
      execute_(std::move(execute)) {}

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
    Remember(files.first());
    return true;
}

void TOpenDialog::Remember(const QString& path) {
    FileName = path;
    quarvel::Settings().setValue(quarvel::kLastFileKey, path);
}
