/* Registers each skin class name with the factory function of its C++ class. Tidewell.A-b and
   Tidewell.A_b share LShared, so one C++ class serves two names. Entries are in byte order, which
   puts lower-case framework.Extra last. */
static void RegisterControlClasses(const ControlFactoryRCPtr & controlFactoryRCPtr)
{
	controlFactoryRCPtr->RegisterControlClass(_T("Tidewell.A-b"), LControl::Create<LShared>);
	controlFactoryRCPtr->RegisterControlClass(_T("Tidewell.A_b"), LControl::Create<LShared>);
	controlFactoryRCPtr->RegisterControlClass(_T("Tidewell.MainControl"), LControl::Create<LTidewell_MainControl>);
	controlFactoryRCPtr->RegisterControlClass(_T("Tidewell.SettingsPanel"), LControl::Create<LTidewell_SettingsPanel>);
	controlFactoryRCPtr->RegisterControlClass(_T("Tidewell.StatusLabel"), LControl::Create<LTidewell_StatusLabel>);
	controlFactoryRCPtr->RegisterControlClass(_T("Tidewell.Ägypten"), LControl::Create<LTidewell___gypten>);
	controlFactoryRCPtr->RegisterControlClass(_T("framework.Extra"), LControl::Create<Lframework_Extra>);
}
