#include "Unit1.h"

#include "AttentionRequest.h"
#include "ClientNames.h"
#include "ControlStyle.h"
#include "FreshPages.h"
#include "HandlerGuard.h"
#include "HintOnDemand.h"
#include "LineExchange.h"
#include "ListeningHint.h"
#include "ListingBatch.h"
#include "LogEntryFacts.h"
#include "OutgoingLine.h"
#include "PortFromText.h"
#include "ServerIcons.h"
#include "ShowMessage.h"
#include "TCustomWinSocket.h"
#include "TFindBar.h"
#include "TLabel.h"
#include "TLogBox.h"
#include "TMemo.h"
#include "TServerSocket.h"
#include "TSpeedButton.h"
#include "TStatusBar.h"
#include "TextRules.h"
#include "TypingForwarder.h"
#include "Unit2.h"
#include "WindowFrame.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QTreeWidget>
#include <algorithm>
#include <exception>

namespace server {

using platform::FontOf;
using platform::NewRaisedPanel;
using platform::SetBounds;
using platform::SetTextColor;
using platform::TCustomWinSocket;

namespace {

const QSize kClientArea(532, 302);
constexpr int kTreeIndent = 19;
// A client entry keeps the words its log entries name it by, so that selecting it marks them.
constexpr int kSenderRole = Qt::UserRole;

const QString kReceivedPrefix = QStringLiteral("收到信息：");
const QString kSentPrefix = QStringLiteral("发送信息：");
const QString kTextListening = QStringLiteral("已经设置好端口!  端口号为 ");
const QString kTextConnecting = QStringLiteral("客户正在和Server相连！");
const QString kTextConnected = QStringLiteral("一个Client和Server相连!");
const QString kTextReceived = QStringLiteral("接收到client的文本");
const QString kTextDisconnected = QStringLiteral("一个client断开连接！");
const QString kTextSent = QStringLiteral("向客户机发送信息");
const QString kTextNoClient = QStringLiteral("没有客户机连接，信息未发送！");
const QString kTextPortOutOfRange = QStringLiteral("端口号必须在0到65535之间！");

// The log keeps the entry, so it is built at its exact size (a string grown by appending holds up
// to twice the room, which the log would copy away) and its pages are made at once (FreshPages).
QString ReceivedEntry(const QString& text) {
    QString entry(kReceivedPrefix.size() + text.size(), Qt::Uninitialized);
    platform::FreshPages::MakeWritable(entry.data(), std::size_t(entry.size()) * sizeof(QChar));
    QChar* const end = std::copy(kReceivedPrefix.cbegin(), kReceivedPrefix.cend(), entry.data());
    std::copy(text.cbegin(), text.cend(), end);
    return entry;
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent)
    , globe_(ServerIcons::Globe())
    , received_([this](TCustomWinSocket* Socket, const QString& text) {
        Memo1->AppendLine(ReceivedEntry(text), ReceivedFacts(Socket));
        attention_->Ask();
    }) {
    setWindowTitle(QStringLiteral("Server应用程序"));
    setFont(FontOf(QStringLiteral("MS Sans Serif"), 8));
    auto* area = new QWidget(this);
    setCentralWidget(area);
    CreateMenu();
    CreateToolBar(area);
    CreateClientPanel(area);
    CreateTextPanel(area);
    StatusBar1 = new platform::TStatusBar(area);
    SetBounds(StatusBar1, 0, 279, 532, 23);
    // While listening, the tool tip tells what to tell the clients, as the network is now.
    platform::HintOnDemand::Install(*StatusBar1, [this] {
        return ServerSocket1->Active() ? ListeningHint::Of(ServerSocket1->LocalPort()) : QString();
    });
    CreateSocket();
    BindCommands();
    attention_ = new platform::AttentionRequest(*this);
    platform::MakeToolWindow(this, kClientArea + QSize(0, menuBar()->sizeHint().height()));
    FormCreate();
}

TForm1::~TForm1() {
    // Not for the handlers' sake: the component runs none while it closes, also when it is freed
    // with the window. Closing first ends the clients' connections and frees the port as the
    // window goes, before its widgets are torn down.
    ServerSocket1->SetActive(false);
}

void TForm1::CreateMenu() {
    N1 = menuBar()->addMenu(QStringLiteral("File(&F)"));
    N2 = N1->addAction(QStringLiteral("Listem(&L)"));
    ExitE1 = N1->addAction(QStringLiteral("Exit(&E)"));
}

void TForm1::CreateToolBar(QWidget* area) {
    ToolBar1 = new QFrame(area);
    ToolBar1->setFont(FontOf(QStringLiteral("ItalicC"), 8));
    SetTextColor(ToolBar1, Qt::darkBlue); // the buttons take the bar's font and colour
    SetBounds(ToolBar1, 0, 0, 532, 28);
    ListemSB = new platform::TSpeedButton(QStringLiteral("Listen"), ToolBar1);
    ListemSB->SetGlyph(ServerIcons::DishAerial());
    SetBounds(ListemSB, 0, 2, 67, 23);
    ExitSB = new platform::TSpeedButton(QStringLiteral("Exit"), ToolBar1);
    ExitSB->SetGlyph(ServerIcons::Flask());
    SetBounds(ExitSB, 67, 2, 66, 23);
    SpeedButton1 = new platform::TSpeedButton(QStringLiteral("SendMeg"), ToolBar1);
    SetBounds(SpeedButton1, 133, 2, 60, 23);
}

void TForm1::CreateClientPanel(QWidget* area) {
    Panel2 = NewRaisedPanel(area);
    SetBounds(Panel2, 0, 30, 220, 250);
    Label2 = NewLabel(QStringLiteral("登陆的计算机："), Panel2);
    SetBounds(Label2, 6, 6, 91, 11);
    TreeView1 = new QTreeWidget(Panel2);
    TreeView1->setHeaderHidden(true);
    TreeView1->setIndentation(kTreeIndent);
    // Every row is one line of text: the view need not measure rows one by one, which keeps
    // adding the ten-thousandth client as cheap as the first.
    TreeView1->setUniformRowHeights(true);
    auto* computers = new QTreeWidgetItem(TreeView1, {QStringLiteral("Computers")});
    computers->setIcon(0, globe_);
    SetBounds(TreeView1, 0, 24, 217, 226);
    TreeView1->setAccessibleName(Label2->text()); // the tree does not take its name from a buddy
}

void TForm1::CreateTextPanel(QWidget* area) {
    Panel3 = NewRaisedPanel(area);
    SetBounds(Panel3, 222, 30, 310, 250);
    Label1 = NewLabel(QStringLiteral("接收到的文本："), Panel3);
    SetBounds(Label1, 9, 6, 91, 13);
    Memo1 = new platform::TLogBox(Panel3);
    SetBounds(Memo1, 6, 21, 300, 145);
    Label1->setBuddy(Memo1);
    Label3 = NewLabel(QStringLiteral("发送信息："), Panel3);
    SetBounds(Label3, 6, 171, 65, 14);
    Memo2 = new platform::TMemo(Panel3);
    SetBounds(Memo2, 6, 186, 300, 64);
    Label3->setBuddy(Memo2);
    platform::TypingForwarder::Install(*Memo1, *Memo2);
    platform::TFindBar::Install(*Memo1);
}

platform::TLabel* TForm1::NewLabel(const QString& caption, QWidget* parent) {
    auto* label = new platform::TLabel(caption, parent);
    label->setFont(FontOf(QStringLiteral("华文行楷"), 10));
    SetTextColor(label, Qt::darkBlue);
    return label;
}

// The component runs each handler under the guard.
void TForm1::CreateSocket() {
    ServerSocket1 = new platform::TServerSocket(this);
    ServerSocket1->OnClientConnect = [this](TCustomWinSocket* Socket) { ServerSocket1ClientConnect(Socket); };
    ServerSocket1->OnAccept = [this](TCustomWinSocket* Socket) { ServerSocket1Accept(Socket); };
    ServerSocket1->OnClientRead = [this](TCustomWinSocket* Socket) { ServerSocket1ClientRead(Socket); };
    ServerSocket1->OnClientDisconnect = [this](TCustomWinSocket* Socket) {
        ServerSocket1ClientDisconnect(Socket);
    };
}

void TForm1::BindCommands() {
    using platform::Guarded;
    connect(ListemSB, &QToolButton::clicked, this, Guarded([this] { ListemSBClick(); }));
    connect(ExitSB, &QToolButton::clicked, this, Guarded([this] { ExitSBClick(); }));
    connect(SpeedButton1, &QToolButton::clicked, this, Guarded([this] { SpeedButton1Click(); }));
    Memo2->OnControlEnter = [this] { SpeedButton1Click(); }; // SendMeg without leaving the box
    connect(N2, &QAction::triggered, this, Guarded([this] { N2Click(); }));
    connect(ExitE1, &QAction::triggered, this, Guarded([this] { ExitSBClick(); }));
    connect(TreeView1, &QTreeWidget::itemSelectionChanged, this, Guarded([this] { MarkSelectedClient(); }));
}

void TForm1::FormCreate() {
    ClientCounter = 1;
    Memo1->Clear();
    Memo2->clear();
    StatusBar1->SetSimpleText(QString());
    RootNode = TreeView1->topLevelItem(0);
    listing_ = std::make_unique<ListingBatch>(*TreeView1, *RootNode);
}

void TForm1::ListemSBClick() {
    if (!ServerSocket1->Active())
        N2Click();
}

void TForm1::N2Click() {
    if (Form2 != nullptr)
        Form2->ShowModal();
}

bool TForm1::StartListening(const QString& portText) {
    const std::optional<int> port = platform::PortFromText(portText);
    if (!port) {
        platform::ShowMessage(kTextPortOutOfRange);
        return false;
    }
    // The port the system chose for 0 is shown to the user; typed again it is the same port.
    if (!ServerSocket1->Active() || *port != ServerSocket1->LocalPort())
        ServerSocket1->SetPort(*port);
    ServerSocket1->SetActive(true);
    // With port 0 the system chose one; clients need to know which.
    const QString shown = *port == 0 ? QString::number(ServerSocket1->LocalPort()) : portText;
    StatusBar1->SetSimpleText(kTextListening + shown);
    return true;
}

void TForm1::ServerSocket1ClientConnect(TCustomWinSocket*) {
    StatusBar1->SetSimpleText(kTextConnecting);
}

void TForm1::ServerSocket1Accept(TCustomWinSocket* Socket) {
    const QString name = ClientNames::ListName(ClientCounter);
    auto* entry = new QTreeWidgetItem({name});
    entry->setIcon(0, globe_);
    entry->setToolTip(0, ClientNames::ToolTip(*Socket));
    entry->setData(0, kSenderRole, ClientNames::Sender(name, *Socket));
    clientEntries_.insert(Socket, entry);
    ++ClientCounter;
    listing_->Add(entry);
    StatusBar1->SetSimpleText(kTextConnected);
}

void TForm1::ServerSocket1ClientRead(TCustomWinSocket* Socket) {
    const bool logged = received_.Read(Socket);
    ShowCodeSet(Socket); // the client's first text may have settled it
    if (logged)
        StatusBar1->SetSimpleText(kTextReceived);
}

void TForm1::ShowCodeSet(TCustomWinSocket* Socket) {
    QTreeWidgetItem* entry = clientEntries_.value(Socket);
    if (entry == nullptr)
        return;
    const QString toolTip = ClientNames::ToolTip(*Socket);
    if (entry->toolTip(0) != toolTip)
        entry->setToolTip(0, toolTip);
}

void TForm1::ServerSocket1ClientDisconnect(TCustomWinSocket* Socket) {
    received_.Finish(Socket);
    StatusBar1->SetSimpleText(kTextDisconnected);
    if (QTreeWidgetItem* entry = clientEntries_.take(Socket))
        listing_->Remove(entry);
}

void TForm1::SpeedButton1Click() {
    const auto connections = ServerSocket1->Connections();
    if (connections.empty()) {
        StatusBar1->SetSimpleText(kTextNoClient);
        return;
    }
    // Each client takes the line in its own code set; each code set's bytes are made once.
    common::OutgoingLine line(common::LastLine(Memo2->Text()));
    // A client whose send fails (its connection then closes) must not keep the line from the
    // others; the first failure is reported once every client has been offered the line.
    qsizetype delivered = 0;
    std::exception_ptr failure;
    for (const auto& connection : connections) {
        try {
            common::SendLine(connection.get(), line);
            ++delivered;
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (delivered > 0) {
        Memo1->AppendLine(kSentPrefix + line.Sent(),
                          platform::LogEntryFacts::Now(ClientNames::SentTo(delivered)));
        StatusBar1->SetSimpleText(kTextSent);
    }
    if (failure)
        std::rethrow_exception(failure);
}

platform::LogEntryFacts TForm1::ReceivedFacts(TCustomWinSocket* Socket) const {
    const QTreeWidgetItem* entry = clientEntries_.value(Socket);
    return platform::LogEntryFacts::Now(entry != nullptr ? entry->data(0, kSenderRole).toString()
                                                         : QString());
}

// The log marks the entries of the client selected in the list; "Computers" marks none.
void TForm1::MarkSelectedClient() {
    const QList<QTreeWidgetItem*> selected = TreeView1->selectedItems();
    Memo1->MarkSender(selected.isEmpty() ? QString() : selected.first()->data(0, kSenderRole).toString());
}

void TForm1::ExitSBClick() {
    if (ServerSocket1->Active())
        ServerSocket1->SetActive(false);
    close();
}

void TForm1::closeEvent(QCloseEvent* event) {
    ServerSocket1->SetActive(false);
    if (Form2 != nullptr)
        Form2->hide();
    QMainWindow::closeEvent(event);
}

} // namespace server
