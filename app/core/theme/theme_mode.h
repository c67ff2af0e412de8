#pragma once

// The user's choice of appearance.
enum class ThemeMode { Light, Dark, System };
