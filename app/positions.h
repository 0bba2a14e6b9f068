// The five position forms: each defines table 1 of the form engine over the
// application record and sets the record's position code.
#pragma once

void DefineAnsiForm();
void DefineProgrammerForm();
void DefineCourierForm();
void DefineDistSiteForm();
void DefineVgaForm();
