#include "TApplication.h"
#include "Unit1.h"
#include "Unit2.h"

int main(int argc, char** argv) {
    platform::TApplication app(argc, argv, "server", ":/icons/linechat-server.svg");
    server::TForm1 Form1;
    server::TForm2 Form2(Form1);
    Form1.show();
    return app.Run();
}
