// The false-alarm judge: a detection in a file that carries a valid Authenticode signature is
// taken for a false alarm.
#pragma once

bool JudgeFalseAlarm(const wchar_t* path);
