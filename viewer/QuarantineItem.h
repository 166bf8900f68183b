// One quarantined file as the viewer keeps it: a copy of the fields of the record the store gave
// back when it was listed, and what the viewer's list does with a sequence of them (find an
// item's row, put the newest first, search by text).
#pragma once

#include <QuarantineRecord.h>
#include <afx.h>

#include <deque>

// A store name holding "DeepScanSectionFile_" names a deep-scan section item, which restore and
// delete never hand to the store.
bool IsSectionStoreName(const CString& storeName);

struct QuarantineItem {
  DWORD number1 = 0;  // the three numbers the store puts into the record (they tell items apart)
  DWORD number2 = 0;
  DWORD number3 = 0;
  SYSTEMTIME time = {};  // when it was quarantined, local time
  CString formerPath;    // the full path the file had
  CString source;        // who quarantined it (shown nowhere, compared by Equals)
  CString threat;        // the threat name, shown as the reason of the quarantine
  CString storeName;     // the item's name inside the store: the key of restore and delete

  // The item of a record; a text is taken up to its NUL or its field's end.
  static QuarantineItem FromRecord(const QuarantineRecord& record);

  // The same numbers and the same four texts (case-sensitive); the time is not compared.
  bool Equals(const QuarantineItem& other) const;
  // "YYYY-MM-DD hh:mm" of the quarantine time, as the list shows it and the search reads it.
  CString TimeText() const;
};

typedef std::deque<QuarantineItem> QuarantineItems;

// The first index whose item Equals `item`, else -1.
int IndexOfItem(const QuarantineItems& items, const QuarantineItem& item);

// Newest first by quarantine time, read as a calendar time (items with equal times keep their
// order; a time that is no valid date counts as the oldest).
void SortNewestFirst(QuarantineItems& items);

// The first row from `firstRow` on whose former path followed by its time text contains `text`
// (case-sensitive); -1 when none does, and for a text of 2 characters or fewer.
int FindItemRow(const QuarantineItems& items, const CString& text, int firstRow);
