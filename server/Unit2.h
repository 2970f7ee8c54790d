#pragma once

#include "TDialogForm.h"

class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace platform {
class TLabel;
} // namespace platform

namespace server {

class TForm1;

// The port dialog: asks for the port and starts listening through the main window. One instance
// serves every showing, so the entry keeps its text.
class TForm2 : public platform::TDialogForm {
    Q_OBJECT
public:
    // Registers itself as the dialog of form1, which listens on the port it supplies.
    explicit TForm2(TForm1& form1);
    ~TForm2() override;

    void Button1Click();
    void Button2Click();

    QGroupBox* GroupBox1 = nullptr;
    platform::TLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QFrame* Panel1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

private:
    void CreateEntry();
    void CreateButtons();
    QPushButton* NewButton(const QString& caption, const QFont& font);

    TForm1& form1_;
};

} // namespace server
