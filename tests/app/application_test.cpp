// The application object with no window: the error box it shows for a failure that leaves
// an event handler. The box is answered through its seam, so no modal is left waiting.
#include "app/application.h"
#include "platform/errors.h"

#include <QMessageBox>
#include <QTest>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace {

struct ShownBox {
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QString title;
    QString text;
};
std::vector<ShownBox> shownBoxes;

void RecordBox(QMessageBox& box) {
    shownBoxes.push_back({box.icon(), box.standardButtons(), box.windowTitle(), box.text()});
}

// An event handler of no window at all: notify is the last resort that catches it.
class FailingObject : public QObject {
public:
    bool event(QEvent*) override { throw std::runtime_error("no such thing"); }
};

} // namespace

class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void init() { shownBoxes.clear(); }

    void runHandlerShowsWhatLeavesHandler() {
        bool ran = false;
        quarvel::RunHandler([&] { ran = true; });
        quarvel::RunHandler([] { throw quarvel::EInOutError(ENOENT); });
        quarvel::RunHandler([] { throw quarvel::Cancelled(); }); // asked for: nothing to show
        quarvel::RunHandler([] { throw 42; });

        QVERIFY(ran);
        QCOMPARE(shownBoxes.size(), 2u);
        QCOMPARE(shownBoxes[0].icon, QMessageBox::Critical);
        QCOMPARE(shownBoxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(shownBoxes[0].title, QStringLiteral("application_tests")); // this executable
        QCOMPARE(shownBoxes[0].text, QStringLiteral("File not found."));
        QCOMPARE(shownBoxes[1].text, QStringLiteral("Unexpected error."));
    }

    void anyFailingEventHandlerShowsErrorBox() {
        FailingObject object;
        QEvent event(QEvent::User);

        QVERIFY(!QCoreApplication::sendEvent(&object, &event));

        QCOMPARE(shownBoxes.size(), 1u);
        QCOMPARE(shownBoxes.front().text, QStringLiteral("no such thing."));
    }
};

int main(int argc, char** argv) {
    TApplication application(argc, argv, RecordBox);
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "application_test.moc"
