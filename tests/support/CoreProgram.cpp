/*
 * Sets up the process as the program does at its start: the name first, then the descriptor limit.
 */
#include "CoreProgram.h"

#include "DescriptorLimit.h"

#include <QCoreApplication>

namespace testsupport {

void StartAsProgram(const QString& name) {
    QCoreApplication::setApplicationName(name);
    platform::RaiseDescriptorLimit();
}

} // namespace testsupport
