#pragma once

#include "ReceivedText.h"

#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QString>
#include <memory>

class QAction;
class QFrame;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace platform {
class AttentionRequest;
struct LogEntryFacts;
class TCustomWinSocket;
class TLogBox;
class TMemo;
class TServerSocket;
class TSpeedButton;
class TLabel;
class TStatusBar;
} // namespace platform

namespace server {

class ListingBatch;
class TForm2;

// The server's main window and its controller: listens on the port the port dialog supplies,
// lists every connected client under "Computers", logs what arrives and what is sent, and sends
// the send box's last line to every connected client.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The port dialog this window shows; it registers itself when it is created.
    void SetPortDialog(TForm2* dialog) { Form2 = dialog; }

    void FormCreate();
    void ListemSBClick();
    void N2Click();
    // Listens on the port typed in the dialog. False when the port was refused with a message
    // box (the dialog then stays open); a failure of the socket layer raises.
    bool StartListening(const QString& portText);
    void ServerSocket1ClientConnect(platform::TCustomWinSocket* Socket);
    void ServerSocket1Accept(platform::TCustomWinSocket* Socket);
    void ServerSocket1ClientRead(platform::TCustomWinSocket* Socket);
    void ServerSocket1ClientDisconnect(platform::TCustomWinSocket* Socket);
    void SpeedButton1Click();
    void ExitSBClick();

    // The number the next client entry gets; never lowered, so names are never reused.
    int ClientCounter = 0;
    // "Computers", the parent of every client entry.
    QTreeWidgetItem* RootNode = nullptr;

    QMenu* N1 = nullptr;
    QAction* N2 = nullptr;
    QAction* ExitE1 = nullptr;
    QFrame* ToolBar1 = nullptr;
    platform::TSpeedButton* ListemSB = nullptr;
    platform::TSpeedButton* ExitSB = nullptr;
    platform::TSpeedButton* SpeedButton1 = nullptr;
    QFrame* Panel2 = nullptr;
    platform::TLabel* Label2 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QFrame* Panel3 = nullptr;
    platform::TLabel* Label1 = nullptr;
    platform::TLogBox* Memo1 = nullptr;
    platform::TLabel* Label3 = nullptr;
    platform::TMemo* Memo2 = nullptr;
    platform::TStatusBar* StatusBar1 = nullptr;
    platform::TServerSocket* ServerSocket1 = nullptr;
    TForm2* Form2 = nullptr;

protected:
    // The close control ends the program like "Exit": the clients see their connections close.
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateMenu();
    void CreateToolBar(QWidget* area);
    void CreateClientPanel(QWidget* area);
    void CreateTextPanel(QWidget* area);
    void CreateSocket();
    void BindCommands();
    platform::TLabel* NewLabel(const QString& caption, QWidget* parent);
    // Whom a received text is from (the client's list name and address) and when it came.
    platform::LogEntryFacts ReceivedFacts(platform::TCustomWinSocket* Socket) const;
    void MarkSelectedClient();
    // The client's entry names the code set its texts now go in.
    void ShowCodeSet(platform::TCustomWinSocket* Socket);

    QIcon globe_;
    common::ReceivedText received_;
    // Text that arrives while the user is elsewhere asks the desktop for attention.
    platform::AttentionRequest* attention_ = nullptr;
    // Each client's own entry, so that a closing connection removes exactly its entry.
    QHash<platform::TCustomWinSocket*, QTreeWidgetItem*> clientEntries_;
    // Puts the entries of a burst of connections in the list together.
    std::unique_ptr<ListingBatch> listing_;
};

} // namespace server
