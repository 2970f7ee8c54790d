#pragma once

#include <QtGlobal>

// What the kernel counts of a process, read from /proc: the oracle for memory, processor time and
// descriptors that the code under test does not see itself.
namespace testkit {

// Resident memory of a process now (this one by default); -1 if unknown.
qint64 ResidentBytes(qint64 pid = -1);

// Processor time (user and system) that a process has used so far; -1 if unknown.
qint64 ProcessorMs(qint64 pid);

// Descriptors a process has open now; -1 if unknown.
int OpenDescriptors(qint64 pid);

} // namespace testkit
