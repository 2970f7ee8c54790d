#pragma once

#include "ConnectionHints.h"
#include "ReceivedText.h"
#include "SocketTypes.h"

#include <QMainWindow>
#include <QString>

class QAction;
class QFrame;
class QMenu;

namespace platform {
class AttentionRequest;
class TClientSocket;
class TCustomWinSocket;
class TLabel;
class TLogBox;
class TMemo;
class TSpeedButton;
class TStatusBar;
} // namespace platform

namespace client {

class TForm2;
class TSplitter;

// The client's main window and its controller: connects to a host and port, follows the
// connection in its commands and status line, logs what arrives, and sends the line Enter ends or,
// on "SendMeg", the send box's last line.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // The connection as the user sees it; each state fixes the commands and the status line.
    enum class TConnectionState { Idle, Opening, Connected, Disconnected };

    // The virtual-key code of Enter, the one key the send box acts on.
    static constexpr int VK_RETURN = 13;

    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The connection dialog this window shows; it registers itself when it is created.
    void SetConnectionDialog(TForm2* dialog) { Form2 = dialog; }
    TConnectionState ConnectionState() const { return state_; }

    void FormCreate();
    void Connect1Click();
    void SpeedButton1Click();
    // Starts a connection with the dialog's texts. False when the port was refused and the
    // dialog should stay open for a correction.
    bool StartConnecting(const QString& hostText, const QString& portText);
    void ClientSocket1Connecting();
    void ClientSocket1Connect();
    void ClientSocket1Read(platform::TCustomWinSocket* Socket);
    void Memo2KeyDown(int Key);
    void SpeedButton3Click();
    void ClientSocket1Error(platform::TErrorEvent ErrorEvent, int& ErrorCode);
    void ClientSocket1Disconnect();
    void Disconnect1Click();
    void SpeedButton4Click();

    // Set while the connection is open; it gates sending on Enter. ApplyState() alone writes it,
    // with state_, so that the two never disagree.
    bool ConnectedFlag = false;

    QMenu* filesF1 = nullptr;
    QAction* Connect1 = nullptr;
    QAction* Disconnect1 = nullptr;
    QAction* Exit1 = nullptr;
    QFrame* ToolBar1 = nullptr;
    platform::TSpeedButton* SpeedButton1 = nullptr;
    platform::TSpeedButton* SpeedButton2 = nullptr;
    platform::TSpeedButton* SpeedButton3 = nullptr;
    platform::TSpeedButton* SpeedButton4 = nullptr;
    QFrame* Panel1 = nullptr;
    platform::TLabel* Label2 = nullptr;
    platform::TLogBox* Memo1 = nullptr;
    TSplitter* Splitter1 = nullptr;
    QFrame* Panel2 = nullptr;
    platform::TLabel* Label1 = nullptr;
    platform::TMemo* Memo2 = nullptr;
    platform::TStatusBar* StatusBar1 = nullptr;
    platform::TClientSocket* ClientSocket1 = nullptr;
    TForm2* Form2 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateMenu();
    void CreateToolBar(QWidget* area);
    void CreatePanels(QWidget* area);
    void CreateSocket();
    void BindCommands();
    // Enters a state: shows it in the commands and the status line, and sets ConnectedFlag.
    void ApplyState(TConnectionState state);
    // Sends one line and, unless the send ended the connection, shows statusText.
    void SendText(const QString& line, const QString& statusText);
    // The status line's tool tip for the state: where the connection goes and in which code set.
    QString HintOf(TConnectionState state) const;
    // How the connection or attempt that has just ended ended.
    ConnectionHints::Ending EndingNow() const;

    common::ReceivedText received_;
    TConnectionState state_ = TConnectionState::Idle;
    // What ends the attempt or connection under way, as far as told so far.
    ConnectionHints::Failure failure_;
    bool closedByUser_ = false;
    // Text that arrives while the user is elsewhere asks the desktop for attention.
    platform::AttentionRequest* attention_ = nullptr;
};

} // namespace client
