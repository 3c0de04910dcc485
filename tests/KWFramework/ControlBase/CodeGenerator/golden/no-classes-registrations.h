/* Registers nothing, yet keeps the function so that callers compile. */
static void RegisterControlClasses(const ControlFactoryRCPtr & controlFactoryRCPtr)
{
}
