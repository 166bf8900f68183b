/*
 * Wires the default scanner parts to the real task-engine and list-task factories.
 */
#include "RPScannerImpl.h"

RPScannerParts RPScannerParts::Default() { return {CreateZynScanner, CreateScanListTasks}; }
