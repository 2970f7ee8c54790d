/*
 * Runs a server's peers from test threads. The constructor connects the chatter before any
 * flooder, and each flooder and the talk function send on threads of their own. The server's read
 * handler passes each read through NoteRead to the ledger that WatchFairness made. WatchFairness
 * must come before NoteRead, which uses the ledger and the chat socket without checking them.
 */
#include "FloodBesideChat.h"

#include "TCustomWinSocket.h"

#include <sys/socket.h>

namespace reliability {

FloodBesideChat::FloodBesideChat(const std::function<testsupport::PosixPeer()>& connect, int flooders)
    : chatter_(connect()) {
    for (int i = 0; i < flooders; ++i)
        flooders_.push_back(connect());
}

FloodBesideChat::~FloodBesideChat() {
    Stop();
}

void FloodBesideChat::WatchFairness(const platform::TCustomWinSocket& chat) {
    chat_ = &chat;
    ledger_ = std::make_unique<FairnessLedger>(chat.SocketHandle());
}

void FloodBesideChat::NoteRead(const platform::TCustomWinSocket* socket) {
    if (socket == chat_)
        ledger_->ChatRead(socket->BytesReceived());
    else
        ledger_->Served(socket, chat_->BytesReceived());
}

void FloodBesideChat::StartFlood(const QByteArray& block, qint64 blocks, const QByteArray& tail) {
    // Set before any thread starts, so Flooding cannot read zero while a flooder has yet to begin.
    flooding_ = int(flooders_.size());
    for (auto& flooder : flooders_)
        threads_.emplace_back([this, block, blocks, tail, fd = flooder.Handle()] {
            for (qint64 sent = 0; sent < blocks; ++sent)
                ::send(fd, block.constData(), std::size_t(block.size()), MSG_NOSIGNAL);
            if (!tail.isEmpty())
                ::send(fd, tail.constData(), std::size_t(tail.size()), MSG_NOSIGNAL);
            --flooding_;
        });
}

void FloodBesideChat::StartTalking(const std::function<void(int)>& talk) {
    threads_.emplace_back([talk, fd = chatter_.Handle()] { talk(fd); });
}

void FloodBesideChat::Join() {
    for (auto& thread : threads_)
        thread.join();
    threads_.clear();
}

void FloodBesideChat::Stop() {
    // With no threads left, as after Join, there is nothing to shut.
    if (threads_.empty())
        return;
    // stopping_ is set first so that a talk whose send or receive fails can tell it was stopped.
    // Shutting both directions makes blocked sends and receives return, which lets Join finish.
    stopping_ = true;
    ::shutdown(chatter_.Handle(), SHUT_RDWR);
    for (auto& flooder : flooders_)
        ::shutdown(flooder.Handle(), SHUT_RDWR);
    Join();
}

} // namespace reliability
