// The small prompts: a dialog-bordered form around a control table.
#pragma once
#include <initializer_list>
#include <string>

#include "dialogs/controltable.h"

// A dialog-bordered form of the given client size, placed on the main
// window when shown, that closes on Escape, with the rows' controls.
void BuildPromptForm(TCustomForm* Form, const std::string& Caption, int ClientWidth, int ClientHeight,
                     std::initializer_list<TControlRow> Rows);

template <class T>
T* PromptControl(TCustomForm* Form, const std::string& Name) {
  return Ctl<T>(Form, Name);
}
