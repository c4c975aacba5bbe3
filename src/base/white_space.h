// White space in texts the user or the command line gives: blank, tab, carriage return, line feed,
// vertical tab and form feed. The switch values and the destination pages' folder check trim it.
// Portable (no system header), so that host tests run it unchanged.
#pragma once

bool IsWhiteSpace(char c);
// Removes leading white space in place; a text of only white space is left unchanged.
void TrimLeadingWhiteSpace(char* text);
// Removes trailing white space in place.
void TrimTrailingWhiteSpace(char* text);
