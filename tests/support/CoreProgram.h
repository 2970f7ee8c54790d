#pragma once

#include <QString>

namespace testsupport {

// What a program sets up at its start that code without widgets sees: its name, which titles its
// reports, and the descriptor limit raised as far as the system allows.
void StartAsProgram(const QString& name);

} // namespace testsupport
