/*
 * Runs the file-open dialog and keeps the chosen path in the user's settings. The path is held as
 * bytes beside its decoded form, FileName, because decoding can lose bytes that are not valid
 * text. The constructor loads it, Execute offers it, and Remember replaces both forms and the
 * stored setting together.
 */
#include "app/open_dialog.h"

#include <QFile>
#include <QFileDialog>
#include <QSettings>

namespace quarvel {
namespace {

constexpr auto kLastFileKey = "OpenDialog1/FileName";

QSettings Settings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quarvel"),
                     QStringLiteral("quarvel"));
}

// The remembered path's bytes; an older program kept it as text.
QByteArray RememberedBytes() {
    // With nothing stored yet the value is invalid, and its empty string gives empty bytes.
    const QVariant value = Settings().value(kLastFileKey);
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                   : QFile::encodeName(value.toString());
}

bool ShowsAsItIs(const QByteArray& path) {
    return QFile::encodeName(QFile::decodeName(path)) == path;
}

// The nearest folder above path whose name the dialog can show as it is.
QString NearestShownFolder(QByteArray path) {
    // Takes off at least one name: from /a/X/f, where X does not survive decoding, it goes to /a/X
    // and then /a. The root ends the loop, also for a path without a slash.
    do {
        const qsizetype slash = path.lastIndexOf('/');
        path = slash > 0 ? path.left(slash) : QByteArray("/");
    } while (path != "/" && !ShowsAsItIs(path));
    return QFile::decodeName(path);
}

} // namespace
} // namespace quarvel

bool TOpenDialog::ExecuteModal(QFileDialog& dialog) {
    return dialog.exec() == QDialog::Accepted;
}

TOpenDialog::TOpenDialog(QWidget* owner, ExecuteFn execute)
    : owner_(owner), execute_(std::move(execute)) {
    bytes_ = quarvel::RememberedBytes();
    FileName = QFile::decodeName(bytes_);
}

bool TOpenDialog::Execute() {
    QFileDialog dialog(owner_);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!bytes_.isEmpty() && quarvel::ShowsAsItIs(bytes_))
        dialog.selectFile(FileName);
    else if (!bytes_.isEmpty())
        dialog.setDirectory(quarvel::NearestShownFolder(bytes_));
    if (!execute_(dialog))
        return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return false;
    Remember(files.first());
    return true;
}

void TOpenDialog::Remember(const QString& path) {
    Remember(QFile::encodeName(path));
}

void TOpenDialog::Remember(const QByteArray& path) {
    bytes_ = path;
    FileName = QFile::decodeName(path);
    // Stored as a byte array, which RememberedBytes takes back without decoding.
    quarvel::Settings().setValue(quarvel::kLastFileKey, path);
}
