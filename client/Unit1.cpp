/*
 * Builds the client's main window in code at fixed pixel places: a menu, a tool bar of four
 * buttons, two panels holding the received-text log and the typing box with a TSplitter between
 * them, and a status bar. It wires a client socket to them. Every connection change goes through
 * ApplyState, which sets the buttons, the status text and a tool tip from ConnectionHints. The
 * socket's error handler only records the failure; the disconnect handler that follows reports it
 * and then clears it. Commands and key handling run under a guard.
 */
#include "Unit1.h"

#include "AttentionRequest.h"
#include "ControlStyle.h"
#include "HandlerGuard.h"
#include "LineExchange.h"
#include "LogEntryFacts.h"
#include "OutgoingLine.h"
#include "PeerAddressText.h"
#include "PortFromText.h"
#include "ShowMessage.h"
#include "TClientSocket.h"
#include "TFindBar.h"
#include "TLabel.h"
#include "TLogBox.h"
#include "TMemo.h"
#include "TSpeedButton.h"
#include "TSplitter.h"
#include "TStatusBar.h"
#include "TextRules.h"
#include "TypingForwarder.h"
#include "Unit2.h"
#include "WindowFrame.h"

#include <QKeyEvent>
#include <QMenuBar>

namespace client {

using platform::FontOf;
using platform::NewRaisedPanel;
using platform::SetTextColor;

namespace {

// 325 = tool bar 37 + panels 264 + status bar 24. 616 = left panel 307 + splitter 4 + right panel
// 305.
const QSize kClientArea(616, 325);

const QString kTextConnecting = QStringLiteral("正在与服务器建立连接！");
const QString kTextConnected = QStringLiteral("和服务器已经建立连接！");
const QString kTextDisconnected = QStringLiteral("已断开和服务器的连接！");
const QString kTextSendingOnEnter = QStringLiteral("正在向服务器发送数据！");
const QString kTextSendingOnButton = QStringLiteral("正在向服务器发送信息！");
const QString kTextPortOutOfRange = QStringLiteral("端口号必须在0到65535之间！");

// Keys arrive as the toolkit's codes; for letters and digits these equal the virtual-key codes,
// and Enter, the only key the handler acts on, is mapped to its code.
int VirtualKeyOf(int qtKey) {
    // Other keys pass unchanged; Memo2KeyDown only compares against VK_RETURN.
    return qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter ? TForm1::VK_RETURN : qtKey;
}

QString StatusTextOf(TForm1::TConnectionState state) {
    switch (state) {
    case TForm1::TConnectionState::Idle:
        // The Idle state shows an empty status line.
        return {};
    case TForm1::TConnectionState::Opening:
        return kTextConnecting;
    case TForm1::TConnectionState::Connected:
        return kTextConnected;
    case TForm1::TConnectionState::Disconnected:
        return kTextDisconnected;
    }
    return {};
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent)
    , received_([this](platform::TCustomWinSocket*, const QString& text) {
        Memo1->AppendLine(text, platform::LogEntryFacts::Now()); // its tool tip tells when it came
        attention_->Ask();
    }) {
    setWindowTitle(QStringLiteral("客户端应用程序"));
    setFont(FontOf(QStringLiteral("MS Sans Serif"), 8));
    auto* area = new QWidget(this);
    setCentralWidget(area);
    CreateMenu();
    CreateToolBar(area);
    CreatePanels(area);
    StatusBar1 = new platform::TStatusBar(area);
    // The status bar starts at y 301 = 37 + 264, just below the panels.
    platform::SetBounds(StatusBar1, 0, 301, 616, 24);
    CreateSocket();
    BindCommands();
    attention_ = new platform::AttentionRequest(*this);
    // The window's size is the client area plus the menu bar's height.
    platform::MakeToolWindow(this, kClientArea + QSize(0, menuBar()->sizeHint().height()));
    // Runs last because ApplyState needs the buttons and the status bar.
    FormCreate();
}

TForm1::~TForm1() {
    // Removed in the destructor body, before the base class deletes the children, so Memo2's
    // events during teardown no longer reach this window's filter.
    Memo2->removeEventFilter(this);
}

void TForm1::CreateMenu() {
    filesF1 = menuBar()->addMenu(QStringLiteral("files(&F)"));
    Connect1 = filesF1->addAction(QStringLiteral("Connect"));
    Disconnect1 = filesF1->addAction(QStringLiteral("Disconnect"));
    Exit1 = filesF1->addAction(QStringLiteral("Exit"));
}

void TForm1::CreateToolBar(QWidget* area) {
    ToolBar1 = new QFrame(area);
    platform::SetBounds(ToolBar1, 0, 0, 616, 37);
    struct Place {
        // A reference to the member pointer, so the loop fills each button's own field.
        platform::TSpeedButton*& button;
        const char* caption;
        int left;
        int width;
    };
    // Each left is the one before plus its width (65, 148, 213), so the buttons sit edge to edge.
    const Place places[] = {{SpeedButton1, "Connect", 0, 65},
                            {SpeedButton2, "Disconnect", 65, 83},
                            {SpeedButton3, "SendMeg", 148, 65},
                            {SpeedButton4, "Exit", 213, 65}};
    for (const Place& place : places) {
        place.button = new platform::TSpeedButton(QString::fromLatin1(place.caption), ToolBar1);
        place.button->setFont(FontOf(QStringLiteral("Italic"), 8));
        SetTextColor(place.button, Qt::darkBlue);
        platform::SetBounds(place.button, place.left, 2, place.width, 30);
    }
}

void TForm1::CreatePanels(QWidget* area) {
    const QFont script = FontOf(QStringLiteral("华文行楷"), 8);
    Panel1 = NewRaisedPanel(area);
    Panel1->setFont(script);
    platform::SetBounds(Panel1, 0, 37, 307, 264);
    Label2 = new platform::TLabel(QStringLiteral("接收到的信息："), Panel1);
    Label2->setFont(script);
    platform::SetBounds(Label2, 3, 9, 76, 13);
    Memo1 = new platform::TLogBox(Panel1);
    Memo1->setFont(FontOf(QStringLiteral("宋体"), 10));
    platform::SetBounds(Memo1, 3, 24, 300, 238);
    Label2->setBuddy(Memo1);

    Panel2 = NewRaisedPanel(area);
    platform::SetBounds(Panel2, 311, 37, 305, 264);
    Label1 = new platform::TLabel(QStringLiteral("发信息："), Panel2);
    Label1->setFont(script);
    platform::SetBounds(Label1, 6, 9, 52, 13);
    Memo2 = new platform::TMemo(Panel2);
    platform::SetBounds(Memo2, 3, 24, 300, 238);
    Label1->setBuddy(Memo2);
    platform::TypingForwarder::Install(*Memo1, *Memo2);
    platform::TFindBar::Install(*Memo1);
    Memo2->installEventFilter(this);
    Memo2->setFocus(); // the window opens ready for typing, not on the log

    // The bar sits at x 307 with width 4, so the right panel starts at 311.
    Splitter1 = new TSplitter(Panel1, Panel2, area);
    platform::SetBounds(Splitter1, 307, 37, 4, 264);
}

// The component runs each handler under the guard.
void TForm1::CreateSocket() {
    using platform::TCustomWinSocket;
    ClientSocket1 = new platform::TClientSocket(this);
    ClientSocket1->OnConnecting = [this](TCustomWinSocket*) { ClientSocket1Connecting(); };
    ClientSocket1->OnConnect = [this](TCustomWinSocket*) { ClientSocket1Connect(); };
    ClientSocket1->OnRead = [this](TCustomWinSocket* Socket) { ClientSocket1Read(Socket); };
    // ErrorCode comes by reference so the handler can clear it.
    ClientSocket1->OnError = [this](TCustomWinSocket*, platform::TErrorEvent ErrorEvent, int& ErrorCode) {
        ClientSocket1Error(ErrorEvent, ErrorCode);
    };
    ClientSocket1->OnDisconnect = [this](TCustomWinSocket*) { ClientSocket1Disconnect(); };
}

void TForm1::BindCommands() {
    using platform::Guarded;
    // The Disconnect button and menu item share Disconnect1Click. Exit1 shares the Exit button's
    // handler.
    connect(SpeedButton1, &QToolButton::clicked, this, Guarded([this] { SpeedButton1Click(); }));
    connect(SpeedButton2, &QToolButton::clicked, this, Guarded([this] { Disconnect1Click(); }));
    connect(SpeedButton3, &QToolButton::clicked, this, Guarded([this] { SpeedButton3Click(); }));
    connect(SpeedButton4, &QToolButton::clicked, this, Guarded([this] { SpeedButton4Click(); }));
    connect(Connect1, &QAction::triggered, this, Guarded([this] { Connect1Click(); }));
    connect(Disconnect1, &QAction::triggered, this, Guarded([this] { Disconnect1Click(); }));
    connect(Exit1, &QAction::triggered, this, Guarded([this] { SpeedButton4Click(); }));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // Runs before the box handles the key, so Enter sends the line it ends; the key goes on.
    if (watched == Memo2 && event->type() == QEvent::KeyPress) {
        const int key = VirtualKeyOf(static_cast<QKeyEvent*>(event)->key());
        // The key handler runs under the same guard as the commands.
        platform::HandlerGuard::Run([this, key] { Memo2KeyDown(key); });
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::ApplyState(TConnectionState state) {
    // Computed before state_ changes, because EndingNow reads state_ for wasOpen: leaving
    // Connected gives wasOpen true.
    const QString hint = HintOf(state); // an ending is told by the state it ends
    state_ = state;
    const bool connected = state == TConnectionState::Connected;
    // The flag mirrors the state for Memo2KeyDown.
    ConnectedFlag = connected;
    // The Connect button stays enabled while Opening; SpeedButton1Click checks Active anyway.
    SpeedButton1->setEnabled(!connected);
    SpeedButton2->setEnabled(connected);
    SpeedButton3->setEnabled(connected);
    StatusBar1->SetSimpleText(StatusTextOf(state));
    StatusBar1->SetHint(hint);
}

QString TForm1::HintOf(TConnectionState state) const {
    switch (state) {
    case TConnectionState::Opening:
        // While opening, the place is the host and port as typed.
        return ConnectionHints::Opening(ConnectionHints::Place(ClientSocket1->Host(), ClientSocket1->Port()));
    case TConnectionState::Connected:
        return ConnectionHints::Connected(*ClientSocket1->Socket());
    case TConnectionState::Disconnected:
        return ConnectionHints::Ended(EndingNow());
    case TConnectionState::Idle:
        break;
    }
    return {};
}

ConnectionHints::Ending TForm1::EndingNow() const {
    ConnectionHints::Ending ending;
    ending.failure = failure_;
    ending.byUser = closedByUser_;
    ending.wasOpen = state_ == TConnectionState::Connected;
    ending.host = ClientSocket1->Host();
    // An open connection is named by its peer address, otherwise by the host and port as typed.
    ending.place = ending.wasOpen ? platform::PeerAddressText(*ClientSocket1->Socket())
                                  : ConnectionHints::Place(ClientSocket1->Host(), ClientSocket1->Port());
    ending.addressesTried = ClientSocket1->AddressesTried();
    ending.timeoutMs = ClientSocket1->ConnectTimeoutMs;
    return ending;
}

void TForm1::FormCreate() {
    Memo1->Clear();
    Memo2->clear();
    ApplyState(TConnectionState::Idle);
}

void TForm1::Connect1Click() {
    // Nothing happens when there is no Form2.
    if (Form2 != nullptr)
        Form2->ShowModal();
}

void TForm1::SpeedButton1Click() {
    // Ignored while the socket is active.
    if (!ClientSocket1->Active())
        Connect1Click();
}

bool TForm1::StartConnecting(const QString& hostText, const QString& portText) {
    // An active socket counts as success, so a second request leaves the running connection alone.
    if (ClientSocket1->Active())
        return true;
    // The host is set before the port is checked, so a bad port leaves the new host in place with
    // the socket inactive.
    ClientSocket1->SetHost(hostText);
    const std::optional<int> port = platform::PortFromText(portText);
    if (!port) {
        // PortFromText gives nullopt for text that is not a usable port, and the attempt stops
        // here.
        platform::ShowMessage(kTextPortOutOfRange);
        return false;
    }
    ClientSocket1->SetPort(*port);
    ClientSocket1->SetActive(true);
    return true;
}

void TForm1::ClientSocket1Connecting() {
    ApplyState(TConnectionState::Opening);
}

void TForm1::ClientSocket1Connect() {
    ApplyState(TConnectionState::Connected);
}

void TForm1::ClientSocket1Read(platform::TCustomWinSocket* Socket) {
    received_.Read(Socket);
    if (state_ == TConnectionState::Connected)
        StatusBar1->SetHint(HintOf(state_)); // the server's first text may have settled the code set
}

void TForm1::Memo2KeyDown(int Key) {
    // Someone who goes back to mend an earlier line sends that line, not the box's last one.
    if (Key == VK_RETURN && ConnectedFlag)
        SendText(common::LineEndedAt(Memo2->Text(), Memo2->CaretPosition()), kTextSendingOnEnter);
}

void TForm1::SpeedButton3Click() {
    // Sends the box's last line wherever the caret is; this button is enabled only while
    // connected.
    SendText(common::LastLine(Memo2->Text()), kTextSendingOnButton);
}

void TForm1::SendText(const QString& line, const QString& statusText) {
    common::OutgoingLine outgoing(line); // cut in the connection's code set
    common::SendLine(ClientSocket1->Socket(), outgoing);
    // A send that failed has closed the connection; the line then tells of that, not of sending.
    if (state_ == TConnectionState::Connected)
        StatusBar1->SetSimpleText(statusText);
}

void TForm1::ClientSocket1Error(platform::TErrorEvent ErrorEvent, int& ErrorCode) {
    // Every failure ends in the disconnection that follows it; the status line tells the user,
    // and its tool tip why.
    failure_ = {true, ErrorEvent, ErrorCode};
    // The code is kept in failure_ before the reference is cleared.
    ErrorCode = 0;
}

void TForm1::ClientSocket1Disconnect() {
    // received_ is finished for this socket before the state change is shown.
    received_.Finish(ClientSocket1->Socket());
    ApplyState(TConnectionState::Disconnected);
    // Reset only after ApplyState has built the ending hint from these values, so they describe
    // just the connection that ended.
    failure_ = {};
    closedByUser_ = false;
}

void TForm1::Disconnect1Click() {
    if (!ClientSocket1->Active())
        return;
    // Set before deactivating, so it is in place whenever the disconnect handler reads it.
    closedByUser_ = true;
    ClientSocket1->SetActive(false);
}

void TForm1::SpeedButton4Click() {
    // Exit closes the window only while no connection is active; otherwise the click does nothing.
    if (!ClientSocket1->Active())
        close();
}

} // namespace client
