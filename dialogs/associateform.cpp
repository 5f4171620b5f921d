/*
 * Asks whether to associate the program with archive types and records the answer in two settings.
 * The question lists each extension that the "Associated Archives" setting wants. Both buttons go
 * through Answer, which also stores the state of the "never display" box and sets the modal result
 * that closes the dialog.
 */
#include "dialogs/associateform.h"

#include "app/associations.h"
#include "app/settings.h"
#include "dialogs/prompttable.h"
#include "framework/ui/stdctrls.h"

TAssociateForm::TAssociateForm(TComponent* AOwner) : TForm(AOwner, "TAssociateForm") {
  SetName("AssociateForm");
  // Yes takes every type the "Associated Archives" setting wants, not Zip
  // files alone: the question says which.
  std::string types;
  // Joins the wanted extensions with ", "; the first one gets no separator, so three wanted types
  // read, for example, "ZIP, LZH, CAB".
  for (const TAssociatedExtension& E : AssociatedExtensions)
    if (WantsAssociation(AssociatedArchives, E.Position)) types += (types.empty() ? "" : ", ") + std::string(E.Ext);
  const std::string text =
      "For full access to Quillon's shell interface, Quillon must be properly asociated with Zip files. However, "
      "Quillon is not currently associated with Zip files.\n\nAssociate Quillon with Zip files now?\n\nYes makes "
      "Quillon open the files of these types: " +
      types + ".";
  BuildPromptForm(this, "Quillon", 360, 196,
                  {
                      {"Label1", TControlKind::WrapLabel, text.c_str(), 10, 10, 340, 126},
                      {"YesBtn", TControlKind::Button, "&Yes", 100, 142, 75, 25},
                      {"NoBtn", TControlKind::Button, "&No", 185, 142, 75, 25},
                      {"NeverShow", TControlKind::Check, "Never display this message", 10, 172, 340, 17},
                  });
  auto* Yes = PromptControl<TButton>(this, "YesBtn");
  // As the default button, Yes answers the question when Enter is pressed.
  Yes->SetDefault(true);
  Yes->OnClick = [this](TObject* S) { YesClick(S); };
  PromptControl<TButton>(this, "NoBtn")->OnClick = [this](TObject* S) { NoClick(S); };
}

void TAssociateForm::Answer(uint8_t Associate) {
  AssociateWithZipFiles = Associate;
  // The check box is stored as 1 or 0 whichever button was pressed.
  CheckForZipAssociation = PromptControl<TCheckBox>(this, "NeverShow")->Checked() ? 1 : 0;
  // Setting the modal result ends ShowModal with mrYes or mrNo.
  SetModalResult(Associate ? mrYes : mrNo);
}

void TAssociateForm::YesClick(TObject*) { Answer(1); }
void TAssociateForm::NoClick(TObject*) { Answer(0); }
