/*
 * Connects the envelope classes to the names under which the registry knows them, in a single
 * function that hands each class to the binder.
 */
#include "modules/envelopes/Envelopes.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/envelopes/AdsrEnvelopes.h"
#include "modules/envelopes/AttackReleaseEnvelope.h"
#include "modules/envelopes/ExpEnvelopes.h"
#include "modules/envelopes/Followers.h"
#include "modules/envelopes/GraphicalEnvelope.h"

namespace zentor
{

void bindEnvelopes(BuiltinModuleBinder& binder)
{
    binder.bind<ADSREnvelope>("ADSREnvelope");
    binder.bind<AHDSREnvelope>("AHDSREnvelope");
    binder.bind<BasicADSREnvelope>("BasicADSREnvelope");
    binder.bind<BasicAHDSREnvelope>("BasicAHDSREnvelope");
    // This row names two argument lists, an empty one and a single int, while the other rows name
    // none.
    binder.bind<Envelope, BuiltinModuleBinder::Arguments<>, BuiltinModuleBinder::Arguments<int>>("Envelope");
    binder.bind<EnvelopeSynced>("EnvelopeSynced");
    binder.bind<EnvelopeFollower>("EnvelopeFollower");
    binder.bind<Smoother>("Smoother");
    binder.bind<BasicSmoother>("BasicSmoother");
    binder.bind<ExpEnvelope>("ExpEnvelope");
    binder.bind<BasicExpEnvelope>("BasicExpEnvelope");
    binder.bind<TrunelAR>("TrunelAR");
}

} // namespace zentor
