#pragma once
// Reading and writing the settings file together with the main window's place.

// Fills the option values from the settings file and moves Form1 to the
// stored top and left.
void LoadSettings();
// Writes the option values and Form1's current top and left; nothing when
// the folder Env is missing.
void SaveSettings();
