/*
 * Defines the global ExitCode, starting at zero, and TObject's default destructor.
 */
#include "System.hpp"

int ExitCode = 0;

TObject::~TObject() = default;
