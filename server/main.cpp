#include "ShowMessage.h"
#include "TApplication.h"
#include "Unit1.h"
#include "Unit2.h"
#include "WireText.h"

int main(int argc, char** argv) {
    platform::TApplication app(argc, argv, "server", ":/icons/linechat-server.svg");
    // Told before the window opens; the program goes on in UTF-8.
    if (const QString problem = common::WireText::LocaleProblem(); !problem.isEmpty())
        platform::ShowMessage(problem);
    server::TForm1 Form1;
    server::TForm2 Form2(Form1);
    Form1.show();
    return app.Run();
}
