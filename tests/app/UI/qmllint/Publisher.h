#pragma once

// Stands for the program's code that publishes "publishedRows" to the screens.
inline constexpr const char* kPublishedRowsName = "publishedRows";
