// The stream decoder alone: how fast one connection's bytes become text, per code set, in the
// 64 KiB reads a busy connection delivers. Prints MB/s of wire bytes for each case, by the
// processor time of the decoding thread, so that other load on the machine does not count.
//
//     linechat_decoder_bench [MiB per case, default 32]

#include "StreamDecoder.h"
#include "WireEncoder.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr qsizetype kReadBytes = 64 * 1024;
constexpr int kRounds = 5;

struct Case {
    const char* name;
    const char* codeSet;
    QString text;
};

// A chat line of the language at hand, repeated to the wanted size in its code set.
QByteArray WireBytes(const Case& sample, qsizetype size) {
    const QByteArray line = common::WireEncoder(sample.codeSet).Encode(sample.text);
    QByteArray bytes;
    bytes.reserve(size + line.size());
    while (bytes.size() < size)
        bytes += line;
    return bytes;
}

// Decodes the bytes read by read; returns the count of UTF-16 units so the work is not dropped.
qsizetype DecodeInReads(const char* codeSet, const QByteArray& bytes) {
    common::StreamDecoder decoder{QByteArray(codeSet)};
    qsizetype units = 0;
    for (qsizetype at = 0; at < bytes.size(); at += kReadBytes)
        units += decoder.Decode(bytes.mid(at, kReadBytes)).size();
    return units + decoder.Finish().size();
}

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The best of several rounds: caches and the processor's clock vary less in the best one.
double MegabytesPerSecond(const Case& sample, const QByteArray& bytes) {
    double best = std::numeric_limits<double>::max();
    for (int round = 0; round < kRounds; ++round) {
        const double start = ThreadSeconds();
        const qsizetype units = DecodeInReads(sample.codeSet, bytes);
        best = std::min(best, ThreadSeconds() - start);
        if (units == 0)
            std::abort();
    }
    return double(bytes.size()) / 1e6 / best;
}

} // namespace

int main(int argc, char** argv) {
    const qsizetype size = qsizetype(argc > 1 ? std::atoi(argv[1]) : 32) * 1024 * 1024;
    const QString chinese = QStringLiteral("你好，今天的会议改到下午三点，请大家准时到三楼会议室。Thanks!\n");
    const Case cases[] = {
        {"ASCII lines", "UTF-8",
         QStringLiteral("#12.345 the quick brown fox jumps over the lazy dog, line of 80 bytes or so\n")},
        {"Chinese", "UTF-8", chinese},
        {"Chinese", "GB18030", chinese},
        {"Chinese", "GBK", chinese},
        {"Chinese", "GB2312", chinese},
        {"Chinese", "BIG5",
         QStringLiteral("你好，今天的會議改到下午三點，請大家準時到三樓會議室。Thanks!\n")},
        {"Chinese", "EUC-TW",
         QStringLiteral("你好，今天的會議改到下午三點，請大家準時到三樓會議室。Thanks!\n")},
        {"Japanese", "EUC-JP", QStringLiteral("こんにちは、今日の会議は午後三時に変更です。Thanks!\n")},
        {"Japanese", "SHIFT_JIS", QStringLiteral("こんにちは、今日の会議は午後三時に変更です。Thanks!\n")},
        {"Korean", "EUC-KR", QStringLiteral("안녕하세요, 오늘 회의는 오후 세 시로 바뀌었습니다. Thanks!\n")},
    };
    std::printf("%-12s %-10s %10s\n", "text", "code set", "MB/s");
    for (const Case& sample : cases) {
        const QByteArray bytes = WireBytes(sample, size);
        std::printf("%-12s %-10s %10.0f\n", sample.name, sample.codeSet, MegabytesPerSecond(sample, bytes));
    }
    return 0;
}
