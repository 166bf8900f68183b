/* Resource ids of the MFC subset, for C++ and for resource scripts (windres reads this file, so
   it holds #defines only). Programs' .rc files include it for IDC_STATIC and the like. */
#pragma once

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

#define ID_HELP 0xE146

/* The application's title, when its string table has one (else the program's file name). */
#define AFX_IDS_APP_TITLE 0xE000

/* Prompts of the framework. A program may carry its own text under these ids in its string
   table; otherwise the framework's own text is used (AfxLoadStockString). */
#define AFX_IDP_INTERNAL_FAILURE 0xF108
#define AFX_IDP_COMMAND_FAILURE 0xF109
#define AFX_IDP_PARSE_INT 0xF110
#define AFX_IDP_PARSE_REAL 0xF111
#define AFX_IDP_PARSE_STRING_SIZE 0xF114
#define AFX_IDP_PARSE_BYTE 0xF116
#define AFX_IDP_PARSE_UINT 0xF117
#define AFX_IDS_MEMORY_EXCEPTION 0xF120
#define AFX_IDS_NOT_SUPPORTED_EXCEPTION 0xF121
