// TRichEdit: the system's rich edit (riched20) as a memo. Plain-text mode
// keeps one font for the whole text, set through Font, as a viewer needs.
#pragma once
#include "framework/ui/stdctrls.h"

class TRichEdit : public TMemo {
 public:
  explicit TRichEdit(TComponent* AOwner);
  bool PlainText() const { return FPlainText; }
  void SetPlainText(bool Value);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;

 private:
  bool FPlainText = false;
};
