// Quarvel: the window that turns any file into a hex listing.
#include "app/Unit1.h"
#include "app/application.h"

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    TForm1 form;
    Form1 = &form;
    form.show();
    return application.exec();
}
