/*
 * Numbers the dialog template that CProbeApp::InitInstance hands to CDialog and runs modally.
 */
#pragma once
#define IDD_PROBE_MAIN 102
