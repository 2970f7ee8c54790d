// Making a buffer's pages ahead of its writes: the kernel's own fault counter tells whether the
// pages were made, and the bytes already there must come through untouched.
#include "FreshPages.h"

#include <QTest>
#include <cstring>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Fresh pages straight from the system, so that none of them is made before the test asks.
class FreshMapping {
public:
    explicit FreshMapping(std::size_t size)
        : size_(size)
        , data_(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {}
    ~FreshMapping() {
        if (data_ != MAP_FAILED)
            munmap(data_, size_);
    }
    bool Ok() const { return data_ != MAP_FAILED; }
    unsigned char* Bytes() const { return static_cast<unsigned char*>(data_); }

private:
    std::size_t size_;
    void* data_;
};

// A write to every page, unseen by the address sanitizer: its check of each store would read
// shadow memory that faults in pages of its own.
__attribute__((no_sanitize("address"))) void WriteEveryPage(unsigned char* bytes, std::size_t size,
                                                            std::size_t page) {
    for (std::size_t at = 0; at < size; at += page)
        static_cast<volatile unsigned char*>(bytes)[at] = 0x5A;
}

bool KernelMakesPages() {
    FreshMapping probe(std::size_t(sysconf(_SC_PAGESIZE)));
    return probe.Ok() && madvise(probe.Bytes(), std::size_t(sysconf(_SC_PAGESIZE)), MADV_POPULATE_WRITE) == 0;
}

} // namespace

class FreshPagesTest : public QObject {
    Q_OBJECT

private slots:
    void writesNoLongerFault_data();
    void writesNoLongerFault();
    void bytesAroundAndInsideStay_data();
    void bytesAroundAndInsideStay();
};

void FreshPagesTest::writesNoLongerFault_data() {
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("pages");
    // Without the call every page faults as it is written: the check would see the fault it looks for.
    QTest::newRow("not asked: a fault a page") << false << 256;
    QTest::newRow("asked for 1 MiB") << true << 256;
    QTest::newRow("asked for 8 MiB") << true << 2048;
}

void FreshPagesTest::writesNoLongerFault() {
    QFETCH(bool, asked);
    QFETCH(int, pages);
    if (asked && !KernelMakesPages())
        QSKIP("this kernel cannot make pages ahead (MADV_POPULATE_WRITE, Linux 5.14)");
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const std::size_t size = page * std::size_t(pages);
    FreshMapping buffer(size);
    QVERIFY(buffer.Ok());
    if (asked)
        platform::FreshPages::MakeWritable(buffer.Bytes(), size);
    const long before = MinorFaults();
    WriteEveryPage(buffer.Bytes(), size, page);
    const long faults = MinorFaults() - before;
    if (asked)
        QVERIFY2(faults < pages / 16, qPrintable(QString::number(faults)));
    else
        QVERIFY2(faults >= pages / 2, qPrintable(QString::number(faults)));
}

void FreshPagesTest::bytesAroundAndInsideStay_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("size");
    QTest::newRow("whole pages") << 0 << 64 * 4096;
    QTest::newRow("starts and ends inside a page") << 100 << 64 * 4096 + 1000;
    QTest::newRow("below the size it acts on") << 100 << 4096 * 3;
}

void FreshPagesTest::bytesAroundAndInsideStay() {
    QFETCH(int, from);
    QFETCH(int, size);
    const std::size_t total = std::size_t(80 * 4096);
    FreshMapping buffer(total);
    QVERIFY(buffer.Ok());
    for (std::size_t i = 0; i < total; ++i)
        buffer.Bytes()[i] = static_cast<unsigned char>(i * 7 + 3);
    platform::FreshPages::MakeWritable(buffer.Bytes() + from, std::size_t(size));
    for (std::size_t i = 0; i < total; ++i)
        if (buffer.Bytes()[i] != static_cast<unsigned char>(i * 7 + 3))
            QFAIL(qPrintable(QStringLiteral("byte %1 changed").arg(i)));
}

QTEST_GUILESS_MAIN(FreshPagesTest)
#include "tst_freshpages.moc"
