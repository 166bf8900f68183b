#pragma once
// The legacy trusted list sl.xml: the texts of the document element's "i" children, read with
// the system's XML DOM component. A failure ends the reading ("Load sl.xml error" to the
// debugger); the texts read until then are kept.
#include <afx.h>

#include <vector>

std::vector<CString> ReadLegacyTrustList(const CString& path);
