// KORA daughter-card scans: one card through its own DMM columns (scan_DC1 .. scan_DC12), or the
// whole module from DC1 over the Y bus (scan_all).
#pragma once

int scan_DC1();
int scan_DC2();
int scan_DC3();
int scan_DC4();
int scan_DC5();
int scan_DC6();
int scan_DC7();
int scan_DC8();
int scan_DC9();
int scan_DC10();
int scan_DC11();
int scan_DC12();
int scan_all();

// "function only for KORA modules applicable".
void error_kora();
