// The Help menu (Description, Module List, About) and the batch choice of the module under test.
#pragma once

#include <string>

void IVPMENU_ABOUT(int menuBar, int menuItem, void* callbackData, int panel);
// The Module List pages (1 or 2) as the Help menu shows them.
std::string module_list_page(int page);

// Batch mode: the choice of `--module TEXT`, made through the module menu as an operator would.
// Returns "" or the reason for refusing.
std::string select_module_by_text(const std::string& text);
