/*
 * Holds the built-in registry as one constant array and gives the rest of the program a view of
 * it. Each row joins a menu section, a type identifier, a display name, a module class name and
 * the constant arguments for that class's constructor. Several rows may share a class and differ
 * only in arguments: com.zentor.DelayLine passes none and com.zentor.DelayLine2 passes the int 1.
 * The helper that wraps an argument also sets its type, and with it the generator class the row
 * needs, so intArgument(8) and unsignedArgument(8) are not interchangeable. Readers walk the array
 * through builtinModuleRows() and ask a row for its menuPath().
 */
#include "factory_binder/BuiltinModuleTable.h"

namespace zentor
{
namespace
{

// Registration order. Texts are byte for byte what the palette shows and what
// patches store; argument types are those of the row's generator class.
// clang-format off
constexpr BuiltinModuleRow rows[] = {
    // Building Blocks
    {"Building Blocks\t", "com.zentor.DelayLine", "Delay Line", "DelayLine", arguments()},
    {"Building Blocks\t", "com.zentor.DelayLine2", "Delay Line 2", "DelayLine", arguments(intArgument(1))},
    {"Building Blocks\t", "com.zentor.MultitapDelay", "Multi-tap Delay", "MultitapDelay", arguments()},
    {"Building Blocks\t", "com.zentor.Gate", "Gate", "Gate", arguments()},
    {"Building Blocks\t", "com.zentor.GateClock", "Gate Clock", "GateClock", arguments()},
    {"Building Blocks\t", "com.zentor.SampleAndHold", "Sample and Hold", "SampleAndHold", arguments()},
    {"Building Blocks\t", "com.zentor.SyncCreator", "Sync Creator", "SyncCreator", arguments()},
    {"Building Blocks\t", "com.zentor.SyncExtractor", "Sync Extractor", "SyncExtractor", arguments()},
    {"Building Blocks\t", "com.zentor.Trigger", "Trigger", "Trigger", arguments()},
    {"Building Blocks\t", "com.zentor.TriggerClock", "Trigger Clock", "TriggerClock", arguments()},
    {"Building Blocks\t", "com.zentor.TriggerToGate", "Trigger To Gate", "TriggerToGate", arguments()},
    {"Building Blocks\t", "com.zentor.SampleStack", "Stack", "SampleStack", arguments()},
    {"Building Blocks\t", "com.zentor.SampleMap", "Map", "SampleMap", arguments()},
    {"Building Blocks\t", "com.zentor.Sanitizer", "Sanitizer", "Sanitizer", arguments()},
    {"Building Blocks\t", "com.zentor.Smoother", "Smoother", "Smoother", arguments()},
    {"Building Blocks\t", "com.zentor.Smoother.basic", "Smoother (basic)", "BasicSmoother", arguments()},
    {"Building Blocks\t", "com.zentor.GateTriggerDivider", "Gate/Trigger Divider", "GateTriggerDivider", arguments()},
    {"Building Blocks\t", "com.zentor.GateTriggerSequencer_32", "Gate/Trigger Sequencer", "GateTriggerSequencer", arguments(intArgument(32))},

    // Building Blocks / Audio File
    {"Building Blocks\tAudio File\t", "com.zentor.BasicAudioBuffer", "Basic Audio Buffer", "BasicAudioBuffer", arguments()},

    // Building Blocks / Audio File / Audio File Player
    {"Building Blocks\tAudio File\tAudio File Player\t", "com.zentor.BasicAudioFilePlayer", "Basic Audio File Player", "BasicAudioFilePlayer", arguments()},
    {"Building Blocks\tAudio File\tAudio File Player\t", "com.zentor.BasicAudioFilePlayer_4", "Basic Audio File Player 4 channels", "BasicAudioFilePlayer", arguments(intArgument(0), unsignedArgument(4))},
    {"Building Blocks\tAudio File\tAudio File Player\t", "com.zentor.BasicAudioFilePlayer_6", "Basic Audio File Player 6 channels", "BasicAudioFilePlayer", arguments(intArgument(0), unsignedArgument(6))},
    {"Building Blocks\tAudio File\tAudio File Player\t", "com.zentor.BasicAudioFilePlayer_8", "Basic Audio File Player 8 channels", "BasicAudioFilePlayer", arguments(intArgument(0), unsignedArgument(8))},
    {"Building Blocks\tAudio File\tAudio File Player\t", "com.zentor.BasicAudioFilePlayer2", "Basic Audio File Player 2", "BasicAudioFilePlayer", arguments(intArgument(1))},
    {"Building Blocks\tAudio File\tAudio File Player\t", "com.zentor.BasicAudioFilePlayer2_4", "Basic Audio File Player 2 4 channels", "BasicAudioFilePlayer", arguments(intArgument(1), unsignedArgument(4))},
    {"Building Blocks\tAudio File\tAudio File Player\t", "com.zentor.BasicAudioFilePlayer2_6", "Basic Audio File Player 2 6 channels", "BasicAudioFilePlayer", arguments(intArgument(1), unsignedArgument(6))},
    {"Building Blocks\tAudio File\tAudio File Player\t", "com.zentor.BasicAudioFilePlayer2_8", "Basic Audio File Player 2 8 channels", "BasicAudioFilePlayer", arguments(intArgument(1), unsignedArgument(8))},

    // Building Blocks / Audio File / Basic Audio Buffer 2
    {"Building Blocks\tAudio File\tBasic Audio Buffer 2\t", "com.zentor.BasicAudioBuffer2_1", "Basic Audio Buffer 2 01", "BasicAudioBuffer2", arguments(unsignedArgument(1))},
    {"Building Blocks\tAudio File\tBasic Audio Buffer 2\t", "com.zentor.BasicAudioBuffer2_2", "Basic Audio Buffer 2 02", "BasicAudioBuffer2", arguments(unsignedArgument(2))},
    {"Building Blocks\tAudio File\tBasic Audio Buffer 2\t", "com.zentor.BasicAudioBuffer2_4", "Basic Audio Buffer 2 04", "BasicAudioBuffer2", arguments(unsignedArgument(4))},
    {"Building Blocks\tAudio File\tBasic Audio Buffer 2\t", "com.zentor.BasicAudioBuffer2_6", "Basic Audio Buffer 2 06", "BasicAudioBuffer2", arguments(unsignedArgument(6))},
    {"Building Blocks\tAudio File\tBasic Audio Buffer 2\t", "com.zentor.BasicAudioBuffer2_8", "Basic Audio Buffer 2 08", "BasicAudioBuffer2", arguments(unsignedArgument(8))},
    {"Building Blocks\tAudio File\tBasic Audio Buffer 2\t", "com.zentor.BasicAudioBuffer2_10", "Basic Audio Buffer 2 10", "BasicAudioBuffer2", arguments(unsignedArgument(10))},

    // Building Blocks / Audio File / Basic Audio Buffer 2 / Complex
    {"Building Blocks\tAudio File\tBasic Audio Buffer 2\tComplex\t", "com.zentor.BasicAudioBuffer2Ex_1", "Basic Audio Buffer 2 Ex 01", "BasicAudioBuffer2", arguments(unsignedArgument(1), boolArgument(true))},
    {"Building Blocks\tAudio File\tBasic Audio Buffer 2\tComplex\t", "com.zentor.BasicAudioBuffer2Ex_2", "Basic Audio Buffer 2 Ex 02", "BasicAudioBuffer2", arguments(unsignedArgument(2), boolArgument(true))},
    {"Building Blocks\tAudio File\tBasic Audio Buffer 2\tComplex\t", "com.zentor.BasicAudioBuffer2Ex_4", "Basic Audio Buffer 2 Ex 04", "BasicAudioBuffer2", arguments(unsignedArgument(4), boolArgument(true))},
    {"Building Blocks\tAudio File\tBasic Audio Buffer 2\tComplex\t", "com.zentor.BasicAudioBuffer2Ex_6", "Basic Audio Buffer 2 Ex 06", "BasicAudioBuffer2", arguments(unsignedArgument(6), boolArgument(true))},
    {"Building Blocks\tAudio File\tBasic Audio Buffer 2\tComplex\t", "com.zentor.BasicAudioBuffer2Ex_8", "Basic Audio Buffer 2 Ex 08", "BasicAudioBuffer2", arguments(unsignedArgument(8), boolArgument(true))},
    {"Building Blocks\tAudio File\tBasic Audio Buffer 2\tComplex\t", "com.zentor.BasicAudioBuffer2Ex_10", "Basic Audio Buffer 2 Ex 10", "BasicAudioBuffer2", arguments(unsignedArgument(10), boolArgument(true))},

    // Building Blocks / Oscillators
    {"Building Blocks\tOscillators\t", "com.zentor.Oscillator", "Basic Oscillator", "ToneGenerator", arguments()},
    {"Building Blocks\tOscillators\t", "com.zentor.Noise", "Noise", "NoiseGenerator", arguments()},
    {"Building Blocks\tOscillators\t", "com.zentor.Noise.trigger", "Noise (trigger)", "NoiseGenerator", arguments(intArgument(1))},
    {"Building Blocks\tOscillators\t", "com.zentor.Random", "Random", "TrunelRandom", arguments()},
    {"Building Blocks\tOscillators\t", "com.zentor.Pulse", "Pulse", "PulseGenerator", arguments()},
    {"Building Blocks\tOscillators\t", "com.zentor.BLIT", "BLIT", "BLITGenerator", arguments()},

    // Building Blocks / Math
    {"Building Blocks\tMath\t", "com.zentor.BinaryOperator", "Binary Operator", "BinaryOperator", arguments()},
    {"Building Blocks\tMath\t", "com.zentor.UnaryOperator", "Unary Operator", "UnaryOperator", arguments()},
    {"Building Blocks\tMath\t", "com.zentor.Variable", "Variable", "Variable", arguments(boolArgument(false), intArgument(0))},
    {"Building Blocks\tMath\t", "com.zentor.VariableInt", "Variable (Int)", "Variable", arguments(boolArgument(true), intArgument(0))},
    {"Building Blocks\tMath\t", "com.zentor.Constant", "Constant", "Constant", arguments()},
    {"Building Blocks\tMath\t", "com.zentor.LogicGate", "Logic Gate", "LogicGate", arguments()},
    {"Building Blocks\tMath\t", "com.zentor.BinaryLogicOperator", "Binary Logic Operator", "BinaryLogicOperator", arguments()},
    {"Building Blocks\tMath\t", "com.zentor.LFSR", "Linear Feedback Shift Register", "LFSR", arguments()},
    {"Building Blocks\tMath\t", "com.zentor.UnitConverter", "Unit Converter", "UnitConverter", arguments()},
    {"Building Blocks\tMath\t", "com.zentor.Counter", "Counter", "Counter", arguments()},
    {"Building Blocks\tMath\t", "com.zentor.Change", "Change", "Change", arguments()},
    {"Building Blocks\tMath\t", "com.zentor.ValueList", "Value List", "TrunelValueList", arguments(boolArgument(false), intArgument(0))},
    {"Building Blocks\tMath\t", "com.zentor.ValueList2", "Value List 2", "TrunelValueList", arguments(boolArgument(true), intArgument(0))},
    {"Building Blocks\tMath\t", "com.zentor.Function", "Function", "TrunelFunction", arguments()},
    {"Building Blocks\tMath\t", "com.zentor.Clip", "Clip", "Clip", arguments()},
    {"Building Blocks\tMath\t", "com.zentor.Accum", "Accum", "Accum", arguments()},
    {"Building Blocks\tMath\t", "com.zentor.RecursiveFunction", "Function (Recursive)", "TrunelFunction", arguments(intArgument(1))},
    {"Building Blocks\tMath\t", "com.zentor.IndexedValueList", "Value List (Indexed)", "IndexedValueList", arguments()},
    {"Building Blocks\tMath\t", "com.zentor.LookupTable", "Lookup Table", "LookupTable", arguments()},

    // Building Blocks / Mixing
    {"Building Blocks\tMixing\t", "com.zentor.BasicCrossFader", "CrossFader", "BasicCrossFader", arguments()},

    // Building Blocks / Envelopes
    {"Building Blocks\tEnvelopes\t", "com.zentor.TrunelAR", "Attack Release", "TrunelAR", arguments()},
    {"Building Blocks\tEnvelopes\t", "com.zentor.ExpEnvelope", "Exponential", "ExpEnvelope", arguments()},
    {"Building Blocks\tEnvelopes\t", "com.zentor.BasicExpEnvelope", "Basic Exponential", "BasicExpEnvelope", arguments()},
    {"Building Blocks\tEnvelopes\t", "com.zentor.ADSREnvelope", "ADSR Envelope", "ADSREnvelope", arguments()},
    {"Building Blocks\tEnvelopes\t", "com.zentor.AHDSREnvelope", "AHDSR Envelope", "AHDSREnvelope", arguments()},
    {"Building Blocks\tEnvelopes\t", "com.zentor.EnvelopeFollower", "Envelope Follower", "EnvelopeFollower", arguments()},
    {"Building Blocks\tEnvelopes\t", "com.zentor.BasicADSREnvelope", "Basic ADSR", "BasicADSREnvelope", arguments()},
    {"Building Blocks\tEnvelopes\t", "com.zentor.BasicAHDSREnvelope", "Basic AHDSR", "BasicAHDSREnvelope", arguments()},
    {"Building Blocks\tEnvelopes\t", "com.zentor.GraphicalTriggeredEnvelope", "Graphical (Trigger)", "Envelope", arguments()},
    {"Building Blocks\tEnvelopes\t", "com.zentor.basic.GraphicalEnvelope_4", "Graphical (basic)", "Envelope", arguments(intArgument(1))},
    {"Building Blocks\tEnvelopes\t", "com.zentor.GraphicalTriggeredEnvelopeSynced", "Synced Graphical (Trigger)", "EnvelopeSynced", arguments()},

    // Building Blocks / Filters
    {"Building Blocks\tFilters\t", "com.zentor.FIR", "FIR", "FIR", arguments()},
    {"Building Blocks\tFilters\t", "com.zentor.FIRTable", "FIR Table", "FIRTable", arguments()},
    {"Building Blocks\tFilters\t", "com.zentor.BiquadFilter", "Biquad Filter", "Filter", arguments()},
    {"Building Blocks\tFilters\t", "com.zentor.CrossoverFilter", "Crossover Filter", "CrossoverFilter", arguments()},
    {"Building Blocks\tFilters\t", "com.zentor.CombFilter", "Comb Filter", "CombFilter", arguments()},
    {"Building Blocks\tFilters\t", "com.zentor.CombFilter2", "Comb Filter 2", "CombFilter2", arguments()},
    {"Building Blocks\tFilters\t", "com.zentor.AllpassFilter", "Allpass Filter", "AllpassFilter", arguments()},
    {"Building Blocks\tFilters\t", "com.zentor.AllpassFilter2", "Allpass Filter 2", "AllpassFilter2", arguments()},
    {"Building Blocks\tFilters\t", "com.zentor.BasicFilter", "Basic Filter", "BasicFilter", arguments()},
    {"Building Blocks\tFilters\t", "com.zentor.LadderFilter", "Ladder Filter", "LadderFilter", arguments()},
    {"Building Blocks\tFilters\t", "com.zentor.BasicMoogVCF", "Moog VCF", "MoogVCF", arguments(boolArgument(true))},

    // Building Blocks / OSC
    {"Building Blocks\tOSC\t", "com.zentor.OSCCreator", "OSC Creator", "OSCCreator", arguments(unsignedArgument(8), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCCreator_1", "OSC Creator (01 param)", "OSCCreator", arguments(unsignedArgument(1), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCCreator_2", "OSC Creator (02 params)", "OSCCreator", arguments(unsignedArgument(2), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCCreator_4", "OSC Creator (04 params)", "OSCCreator", arguments(unsignedArgument(4), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCCreator_16", "OSC Creator (16 params)", "OSCCreator", arguments(unsignedArgument(16), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCCreator_32", "OSC Creator (32 params)", "OSCCreator", arguments(unsignedArgument(32), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCCreator_64", "OSC Creator (64 params)", "OSCCreator", arguments(unsignedArgument(64), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCCreator_128", "OSC Creator (128 params)", "OSCCreator", arguments(unsignedArgument(128), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCCreator2", "OSC Creator 2", "OSCCreator2", arguments(unsignedArgument(8), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCCreator2_1", "OSC Creator 2 (01 param)", "OSCCreator2", arguments(unsignedArgument(1), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCCreator2_2", "OSC Creator 2 (02 params)", "OSCCreator2", arguments(unsignedArgument(2), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCCreator2_4", "OSC Creator 2 (04 params)", "OSCCreator2", arguments(unsignedArgument(4), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCCreator2_16", "OSC Creator 2 (16 params)", "OSCCreator2", arguments(unsignedArgument(16), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCCreator2_32", "OSC Creator 2 (32 params)", "OSCCreator2", arguments(unsignedArgument(32), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCExtractor", "OSC Extractor", "OSCExtractor", arguments(unsignedArgument(8), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCExtractor_1", "OSC Extractor (01 param)", "OSCExtractor", arguments(unsignedArgument(1), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCExtractor_2", "OSC Extractor (02 params)", "OSCExtractor", arguments(unsignedArgument(2), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCExtractor_4", "OSC Extractor (04 params)", "OSCExtractor", arguments(unsignedArgument(4), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCExtractor_16", "OSC Extractor (16 params)", "OSCExtractor", arguments(unsignedArgument(16), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCExtractor_32", "OSC Extractor (32 params)", "OSCExtractor", arguments(unsignedArgument(32), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCExtractor_64", "OSC Extractor (64 params)", "OSCExtractor", arguments(unsignedArgument(64), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCExtractor_128", "OSC Extractor (128 params)", "OSCExtractor", arguments(unsignedArgument(128), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCExtractor2", "OSC Extractor 2 (08 params)", "OSCExtractor2", arguments(unsignedArgument(8), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCExtractor2_1", "OSC Extractor 2 (01 param)", "OSCExtractor2", arguments(unsignedArgument(1), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCExtractor2_2", "OSC Extractor 2 (02 params)", "OSCExtractor2", arguments(unsignedArgument(2), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCExtractor2_4", "OSC Extractor 2 (04 params)", "OSCExtractor2", arguments(unsignedArgument(4), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCExtractor2_16", "OSC Extractor 2 (16 params)", "OSCExtractor2", arguments(unsignedArgument(16), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCExtractor2_32", "OSC Extractor 2 (32 params)", "OSCExtractor2", arguments(unsignedArgument(32), intArgument(0))},
    {"Building Blocks\tOSC\t", "com.zentor.OSCMIDI", "OSC MIDI", "OSCMIDI", arguments()},

    // Building Blocks / MIDI
    {"Building Blocks\tMIDI\t", "com.zentor.MIDINoteExtractor", "Note Extractor", "TrunelMIDIToFreqAmp", arguments()},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDINoteExtractor2", "Note Extractor 2", "MIDINoteExtractor2", arguments()},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDINoteCreator", "Note Creator", "TrunelMIDINoteCreator", arguments()},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDINoteCreator2", "Note Creator 2", "MIDINoteCreator2", arguments()},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDICCCreator", "CC Creator", "MIDICCCreator", arguments()},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDICCCreatorMulti", "CC Creator (Multi)", "MIDICCCreatorMulti", arguments()},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDICCExtractor", "CC Extractor", "MIDICCExtractor", arguments()},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDICCExtractorMulti", "CC Extractor (Multi)", "MIDICCExtractorMulti", arguments()},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDIChannelExtractor", "Channel Extractor", "MIDIChannelExtractor", arguments(intArgument(0))},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDIBasicChannelRemapper", "Basic Channel Remapper", "MIDIBasicChannelRemapper", arguments()},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDIProgramChangeCreator", "Program Change Creator", "MIDIProgramChangeCreator", arguments()},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDIProgramChangeExtractor", "Program Change Extractor", "MIDIProgramChangeExtractor", arguments()},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDIPitchbendCreator", "Pitchbend Creator", "MIDIPitchbendCreator", arguments()},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDIPitchbendExtractor", "Pitchbend Extractor", "MIDIPitchbendExtractor", arguments()},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDIAftertouchCreator", "Aftertouch Creator", "MIDIAftertouchCreator", arguments()},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDIMessageCreator", "Message Creator", "MIDIMessageCreator", arguments()},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDIMessageExtractor", "Message Extractor", "MIDIMessageExtractor", arguments()},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDIAftertouchExtractor", "Aftertouch Extractor", "MIDIAftertouchExtractor", arguments()},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDIChannelPressureCreator", "Channel Pressure Creator", "MIDIChannelPressureCreator", arguments()},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDIChannelPressureExtractor", "Channel Pressure Extractor", "MIDIChannelPressureExtractor", arguments()},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDIVoiceCounter", "Voice Counter", "MIDIVoiceCounter", arguments()},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDIStack", "Stack", "MIDIStack", arguments()},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDIMap", "Map", "MIDIMap", arguments()},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDITimeDelta", "Time Delta", "MIDITimeDelta", arguments()},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDIActivity", "Activity", "MIDIActivity", arguments()},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDINoteCloser", "Note Closer", "MIDINoteCloser", arguments()},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDIGate", "Gate", "MIDIGate", arguments()},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDIBasicDelay", "Delay", "MIDIBasicDelay", arguments()},
    {"Building Blocks\tMIDI\t", "com.zentor.Arpeggiator.basic", "Arpeggiator", "TrunelArpeggiator", arguments(intArgument(1))},
    {"Building Blocks\tMIDI\t", "com.zentor.Arpeggiator.trigger", "Arpeggiator (Trigger)", "TrunelArpeggiator", arguments(intArgument(2))},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDIQuantizer.basic", "MIDI Quantizer", "MIDIQuantizer", arguments(boolArgument(true))},
    {"Building Blocks\tMIDI\t", "com.zentor.MIDIEcho.basic", "MIDI Echo", "TrunelMIDIEcho", arguments(boolArgument(true))},

    // Building Blocks / MIDI / Transpose
    {"Building Blocks\tMIDI\tTranspose\t", "com.zentor.BasicMIDINoteTranspose", "Note Transpose", "BasicMIDINoteTranspose", arguments()},
    {"Building Blocks\tMIDI\tTranspose\t", "com.zentor.BasicMIDICCTransposer", "CC Transpose", "BasicMIDICCTransposer", arguments()},
    {"Building Blocks\tMIDI\tTranspose\t", "com.zentor.MIDIBasicPCTransposer", "Program Change Transpose", "MIDIBasicPCTransposer", arguments()},
    {"Building Blocks\tMIDI\tTranspose\t", "com.zentor.BasicMIDIAftertouchTransposer", "Aftertouch Transpose", "BasicMIDIAftertouchTransposer", arguments()},

    // Building Blocks / Monitoring / WaveViewer
    {"Building Blocks\tMonitoring\tWaveViewer\t", "com.zentor.BasicWaveViewer_1", "WaveViewer 01", "WaveViewer", arguments(unsignedArgument(1), boolArgument(true))},
    {"Building Blocks\tMonitoring\tWaveViewer\t", "com.zentor.BasicWaveViewer_2", "WaveViewer 02", "WaveViewer", arguments(unsignedArgument(2), boolArgument(true))},
    {"Building Blocks\tMonitoring\tWaveViewer\t", "com.zentor.BasicWaveViewer_4", "WaveViewer 04", "WaveViewer", arguments(unsignedArgument(4), boolArgument(true))},
    {"Building Blocks\tMonitoring\tWaveViewer\t", "com.zentor.BasicWaveViewer_6", "WaveViewer 06", "WaveViewer", arguments(unsignedArgument(6), boolArgument(true))},
    {"Building Blocks\tMonitoring\tWaveViewer\t", "com.zentor.BasicWaveViewer_8", "WaveViewer 08", "WaveViewer", arguments(unsignedArgument(8), boolArgument(true))},
    {"Building Blocks\tMonitoring\tWaveViewer\t", "com.zentor.BasicWaveViewer_10", "WaveViewer 10", "WaveViewer", arguments(unsignedArgument(10), boolArgument(true))},

    // MIDI
    {"MIDI\t", "com.zentor.MidiStepSequencer", "Step Sequencer", "MIDIStepSequencer", arguments()},
    {"MIDI\t", "com.zentor.MIDIToSync", "MIDI Clock To Sync", "MIDIToSync", arguments()},
    {"MIDI\t", "com.zentor.SyncToMIDI", "Sync To MIDI Clock", "SyncToMIDI", arguments()},
    {"MIDI\t", "com.zentor.MidiParticleArpegiator", "Particle Arpeggiator", "MIDIParticleArpegiator", arguments()},
    {"MIDI\t", "com.zentor.MidiNoteShuffler", "Note Shuffler", "MIDINoteShuffler", arguments()},
    {"MIDI\t", "com.zentor.MidiVelocityScaler", "Velocity Scaler", "MIDIVelocityScaler", arguments()},
    {"MIDI\t", "com.zentor.MidiSplitter", "Splitter", "MIDISplitter", arguments()},
    {"MIDI\t", "com.zentor.MIDIKeySwitch", "Key Switch", "MIDIKeySwitch", arguments()},
    {"MIDI\t", "com.zentor.MIDIToValue", "MIDI To Value", "MIDIToValue", arguments()},
    {"MIDI\t", "com.zentor.MIDICCValueScaler", "CC Value Scaler", "MIDICCValueScaler", arguments()},
    {"MIDI\t", "com.zentor.MIDIDelay", "Delay", "MIDIDelay", arguments()},
    {"MIDI\t", "com.zentor.MIDISyncedDelay", "Delay (Synced)", "MIDISyncedDelay", arguments()},
    {"MIDI\t", "com.zentor.MIDIBuffer", "Buffer", "MIDIBuffer", arguments()},
    {"MIDI\t", "com.zentor.MIDISyncedBuffer", "Buffer (Synced)", "MIDISyncedBuffer", arguments()},
    {"MIDI\t", "com.zentor.MIDINoteLatch", "Note Latch", "MIDINoteLatch", arguments()},
    {"MIDI\t", "com.zentor.MIDICCLatch", "CC Latch", "MIDICCLatch", arguments()},
    {"MIDI\t", "com.zentor.Arpeggiator", "Arpeggiator ", "TrunelArpeggiator", arguments()},
    {"MIDI\t", "com.zentor.MIDIEcho", "MIDI Echo", "TrunelMIDIEcho", arguments()},
    {"MIDI\t", "com.zentor.MIDICCSplitter", "CC Splitter", "MIDICCSplitter", arguments()},
    {"MIDI\t", "com.zentor.MIDINoteSplitter", "Note Splitter", "MIDINoteSplitter", arguments()},
    {"MIDI\t", "com.zentor.MIDIQuantizer", "Quantizer", "MIDIQuantizer", arguments()},

    // MIDI / Modulation
    {"MIDI\tModulation\t", "com.zentor.MIDINoteVelocityToParams", "Note Velocity To Params", "MIDINoteVelocityToParams", arguments()},
    {"MIDI\tModulation\t", "com.zentor.MIDINoteNumberToParam", "Note Number To Param", "MIDINoteNumberToParam", arguments()},
    {"MIDI\tModulation\t", "com.zentor.MIDINoteOnToValueList", "Note On To Value List", "MIDINoteOnToValueList", arguments()},
    {"MIDI\tModulation\t", "com.zentor.MIDICPToParam", "Channel Pressure To Param", "MIDICPToParam", arguments()},
    {"MIDI\tModulation\t", "com.zentor.MIDIAftertouchToParams", "Aftertouch To Params", "MIDIAftertouchToParams", arguments()},
    {"MIDI\tModulation\t", "com.zentor.MIDIPCToParam", "Program Change To Param", "MIDIPCToParam", arguments()},
    {"MIDI\tModulation\t", "com.zentor.MIDICCToParams", "CC To Params", "MIDICCToParams", arguments()},
    {"MIDI\tModulation\t", "com.zentor.MIDIRPNToParams", "RPN To Params", "MIDIRPNToParams", arguments()},
    {"MIDI\tModulation\t", "com.zentor.MIDINRPNToParams", "NRPN To Params", "MIDINRPNToParams", arguments()},

    // MIDI / Modulation / Passthrough
    {"MIDI\tModulation\tPassthrough\t", "com.zentor.MIDINoteVelocityToParams1", "Note Velocity To Params (Passthrough)", "MIDINoteVelocityToParams", arguments(boolArgument(true))},
    {"MIDI\tModulation\tPassthrough\t", "com.zentor.MIDINoteNumberToParam1", "Note Number To Param (Passthrough)", "MIDINoteNumberToParam", arguments(boolArgument(true))},
    {"MIDI\tModulation\tPassthrough\t", "com.zentor.MIDINoteOnToValueList1", "Note On To Value List (Passthrough)", "MIDINoteOnToValueList", arguments(boolArgument(true))},
    {"MIDI\tModulation\tPassthrough\t", "com.zentor.MIDICPToParam1", "Channel Pressure To Param (Passthrough)", "MIDICPToParam", arguments(boolArgument(true))},
    {"MIDI\tModulation\tPassthrough\t", "com.zentor.MIDIAftertouchToParams1", "Aftertouch To Params (Passthrough)", "MIDIAftertouchToParams", arguments(boolArgument(true))},
    {"MIDI\tModulation\tPassthrough\t", "com.zentor.MIDIPCToParam1", "Program Change To Param (Passthrough)", "MIDIPCToParam", arguments(boolArgument(true))},
    {"MIDI\tModulation\tPassthrough\t", "com.zentor.MIDICCToParams1", "CC To Params (Passthrough)", "MIDICCToParams", arguments(boolArgument(true))},
    {"MIDI\tModulation\tPassthrough\t", "com.zentor.MIDIRPNToParams1", "RPN To Params (Passthrough)", "MIDIRPNToParams", arguments(boolArgument(true))},
    {"MIDI\tModulation\tPassthrough\t", "com.zentor.MIDINRPNToParams1", "NRPN To Params (Passthrough)", "MIDINRPNToParams", arguments(boolArgument(true))},

    // MIDI / Transposers
    {"MIDI\tTransposers\t", "com.zentor.MIDITranspose", "Note Transposer", "MIDITranspose", arguments()},
    {"MIDI\tTransposers\t", "com.zentor.MIDIPCTransposer", "Program Change Transposer", "MIDIPCTransposer", arguments()},
    {"MIDI\tTransposers\t", "com.zentor.MIDICCTransposer", "CC Transposer", "MIDICCTransposer", arguments()},
    {"MIDI\tTransposers\t", "com.zentor.MIDIAftertouchTransposer", "Aftertouch Transposer", "MIDIAftertouchTransposer", arguments()},

    // MIDI File
    {"MIDI File\t", "com.zentor.MIDIFilePlayer_1", "MIDI file player (merged tracks)", "MIDIFilePlayer", arguments(intArgument(1))},
    {"MIDI File\t", "com.zentor.MIDIFilePlayer_32", "MIDI file player (separate 32 tracks)", "MIDIFilePlayer", arguments(intArgument(32))},
    {"MIDI File\t", "com.zentor.MIDIFilePlayer_64", "MIDI file player (separate 64 tracks)", "MIDIFilePlayer", arguments(intArgument(64))},
    {"MIDI File\t", "com.zentor.MIDIFileLooper_1", "MIDI file looper (merged)", "MIDIFileLooper", arguments(intArgument(1))},
    {"MIDI File\t", "com.zentor.MIDIFileRecorder", "MIDI file recorder", "MIDIFileRecorder", arguments()},

    // MIDI / Remappers
    {"MIDI\tRemappers\t", "com.zentor.MidiChannelRemapper", "Channel Remapper", "MIDIChannelRemapper", arguments()},
    {"MIDI\tRemappers\t", "com.zentor.MIDINoteRemapper", "Note Remapper", "MIDINoteRemapper", arguments()},
    {"MIDI\tRemappers\t", "com.zentor.MIDICCRemapper", "CC Remapper", "MIDICCRemapper", arguments()},
    {"MIDI\tRemappers\t", "com.zentor.MIDIChannelRemapperMulti", "Channel Remapper (Multi)", "MIDIChannelRemapperMulti", arguments()},
    {"MIDI\tRemappers\t", "com.zentor.MIDINoteRemapperMulti", "Note Remapper (Multi)", "MIDINoteRemapperMulti", arguments()},
    {"MIDI\tRemappers\t", "com.zentor.MIDICCRemapperMulti", "CC Remapper (Multi)", "MIDICCRemapperMulti", arguments()},
    {"MIDI\tRemappers\t", "com.zentor.MIDIPCRemapperMulti", "PC Remapper (Multi)", "MIDIPCRemapperMulti", arguments()},
    {"MIDI\tRemappers\t", "com.zentor.MIDIMessageRemapper", "Message Remapper (Multi)", "MIDIMessageRemapper", arguments()},
    {"MIDI\tRemappers\t", "com.zentor.MIDIAftertouchRemapperMulti", "Aftertouch Remapper (Multi)", "MIDIAftertouchRemapperMulti", arguments()},
    {"MIDI\tRemappers\t", "com.zentor.MIDIChannelPressureRemapperMulti", "Channel Pressure Remapper (Multi)", "MIDIChannelPressureRemapperMulti", arguments()},
    {"MIDI\tRemappers\t", "com.zentor.MIDICCValueRemapper", "CC Value Remapper", "MIDICCValueRemapper", arguments()},
    {"MIDI\tRemappers\t", "com.zentor.MIDINoteVelocityRemapper", "Note Velocity Remapper", "MIDINoteVelocityRemapper", arguments()},
    {"MIDI\tRemappers\t", "com.zentor.MIDINoteOffVelocityRemapper", "Note Off Velocity Remapper", "MIDINoteVelocityRemapper", arguments(intArgument(1))},
    {"MIDI\tRemappers\t", "com.zentor.MIDINoteOffToNoteOn", "Note Off To Note On", "MIDINoteOffToNoteOn", arguments()},
    {"MIDI\tRemappers\t", "com.zentor.MIDINoteOnToNoteOff", "Note On To Note Off", "MIDINoteOffToNoteOn", arguments(intArgument(1))},
    {"MIDI\tRemappers\t", "com.zentor.MIDICCTypeRemapper", "CC Type Remapper", "MIDICCTypeRemapper", arguments()},
    {"MIDI\tRemappers\t", "com.zentor.MIDIMessageRemapperToPitchbend", "Message to Pitchbend", "MIDIMessageRemapperToPitchbend", arguments()},

    // MIDI / Filters
    {"MIDI\tFilters\t", "com.zentor.MidiNoteFilter", "Note Filter", "MIDINoteFilter", arguments()},
    {"MIDI\tFilters\t", "com.zentor.MIDINoteFilterRange", "Note Filter (Range)", "MIDINoteFilterRange", arguments()},
    {"MIDI\tFilters\t", "com.zentor.MIDINoteVelocityFilter", "Note Velocity Filter", "MIDINoteVelocityFilter", arguments()},
    {"MIDI\tFilters\t", "com.zentor.MIDICCFilter", "CC Filter", "MIDICCFilter", arguments()},
    {"MIDI\tFilters\t", "com.zentor.MIDICCValueFilter", "CC Value Filter", "MIDICCValueFilter", arguments()},
    {"MIDI\tFilters\t", "com.zentor.MidiChannelFilter", "Channel Filter", "MIDIChannelFilter", arguments()},
    {"MIDI\tFilters\t", "com.zentor.MIDIMessageFilter", "Message Filter", "MIDIMessageFilter", arguments()},
    {"MIDI\tFilters\t", "com.zentor.MIDIPCFilter", "PC Filter", "MIDIPCFilter", arguments()},
    {"MIDI\tFilters\t", "com.zentor.MIDIAftertouchFilter", "Aftertouch Filter", "MIDIAftertouchFilter", arguments()},
    {"MIDI\tFilters\t", "com.zentor.MIDIAftertouchPressureFilter", "Aftertouch Pressure Filter", "MIDIAftertouchPressureFilter", arguments()},
    {"MIDI\tFilters\t", "com.zentor.MIDIChannelPressureFilter", "Channel Pressure Filter", "MIDIChannelPressureFilter", arguments()},
    {"MIDI\tFilters\t", "com.zentor.MIDIChannelPressurePressureFilter", "Channel Pressure Pressure Filter", "MIDIChannelPressurePressureFilter", arguments()},
    {"MIDI\tFilters\t", "com.zentor.MIDIPitchbendValueFilter", "Pitchbend Value Filter", "MIDIPitchbendValueFilter", arguments()},
    {"MIDI\tFilters\t", "com.zentor.MIDIMiscSysexFilter", "Misc Sysex Filter", "MIDIMiscSysexFilter", arguments()},
    {"MIDI\tFilters\t", "com.zentor.MIDIComparisonFilter", "Comparison Filter", "MIDIComparisonFilter", arguments()},
    {"MIDI\tFilters\t", "com.zentor.MIDINoteDynamicFilter", "Note Filter (Dynamic)", "MIDINoteDynamicFilter", arguments()},

    // Audio File
    {"Audio File\t", "com.zentor.AudioBuffer", "Audio Buffer", "AudioBuffer", arguments()},
    {"Audio File\t", "com.zentor.AudioFileLooper", "Tassik Looper", "AudioFileLooper", arguments()},
    {"Audio File\t", "com.zentor.AudioFileLooper2", "Looper", "AudioFileLooper2", arguments()},
    {"Audio File\t", "com.zentor.AudioFileGranulator", "Granulator", "SEGranYouL8", arguments()},

    // Audio File / Recorder
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_1", " 1 channel", "AudioFileOutput", arguments(intArgument(1))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_2", " 2 channels", "AudioFileOutput", arguments(intArgument(2))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_3", " 3 channels", "AudioFileOutput", arguments(intArgument(3))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_4", " 4 channels", "AudioFileOutput", arguments(intArgument(4))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_5", " 5 channels", "AudioFileOutput", arguments(intArgument(5))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_6", " 6 channels", "AudioFileOutput", arguments(intArgument(6))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_7", " 7 channels", "AudioFileOutput", arguments(intArgument(7))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_8", " 8 channels", "AudioFileOutput", arguments(intArgument(8))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_9", " 9 channels", "AudioFileOutput", arguments(intArgument(9))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_10", "10 channels", "AudioFileOutput", arguments(intArgument(10))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_11", "11 channels", "AudioFileOutput", arguments(intArgument(11))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_12", "12 channels", "AudioFileOutput", arguments(intArgument(12))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_13", "13 channels", "AudioFileOutput", arguments(intArgument(13))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_14", "14 channels", "AudioFileOutput", arguments(intArgument(14))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_15", "15 channels", "AudioFileOutput", arguments(intArgument(15))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_16", "16 channels", "AudioFileOutput", arguments(intArgument(16))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_17", "17 channels", "AudioFileOutput", arguments(intArgument(17))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_18", "18 channels", "AudioFileOutput", arguments(intArgument(18))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_19", "19 channels", "AudioFileOutput", arguments(intArgument(19))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_20", "20 channels", "AudioFileOutput", arguments(intArgument(20))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_21", "21 channels", "AudioFileOutput", arguments(intArgument(21))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_22", "22 channels", "AudioFileOutput", arguments(intArgument(22))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_23", "23 channels", "AudioFileOutput", arguments(intArgument(23))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_24", "24 channels", "AudioFileOutput", arguments(intArgument(24))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_25", "25 channels", "AudioFileOutput", arguments(intArgument(25))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_26", "26 channels", "AudioFileOutput", arguments(intArgument(26))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_27", "27 channels", "AudioFileOutput", arguments(intArgument(27))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_28", "28 channels", "AudioFileOutput", arguments(intArgument(28))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_29", "29 channels", "AudioFileOutput", arguments(intArgument(29))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_30", "30 channels", "AudioFileOutput", arguments(intArgument(30))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_31", "31 channels", "AudioFileOutput", arguments(intArgument(31))},
    {"Audio File\tRecorder\t", "com.zentor.AudioFileOutput_32", "32 channels", "AudioFileOutput", arguments(intArgument(32))},

    // Audio File / Player
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_1", " 1 channel", "AudioFileStreamer", arguments(intArgument(1))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_2", " 2 channels", "AudioFileStreamer", arguments(intArgument(2))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_3", " 3 channels", "AudioFileStreamer", arguments(intArgument(3))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_4", " 4 channels", "AudioFileStreamer", arguments(intArgument(4))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_5", " 5 channels", "AudioFileStreamer", arguments(intArgument(5))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_6", " 6 channels", "AudioFileStreamer", arguments(intArgument(6))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_7", " 7 channels", "AudioFileStreamer", arguments(intArgument(7))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_8", " 8 channels", "AudioFileStreamer", arguments(intArgument(8))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_9", " 9 channels", "AudioFileStreamer", arguments(intArgument(9))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_10", "10 channels", "AudioFileStreamer", arguments(intArgument(10))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_11", "11 channels", "AudioFileStreamer", arguments(intArgument(11))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_12", "12 channels", "AudioFileStreamer", arguments(intArgument(12))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_13", "13 channels", "AudioFileStreamer", arguments(intArgument(13))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_14", "14 channels", "AudioFileStreamer", arguments(intArgument(14))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_15", "15 channels", "AudioFileStreamer", arguments(intArgument(15))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_16", "16 channels", "AudioFileStreamer", arguments(intArgument(16))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_17", "17 channels", "AudioFileStreamer", arguments(intArgument(17))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_18", "18 channels", "AudioFileStreamer", arguments(intArgument(18))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_19", "19 channels", "AudioFileStreamer", arguments(intArgument(19))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_20", "20 channels", "AudioFileStreamer", arguments(intArgument(20))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_21", "21 channels", "AudioFileStreamer", arguments(intArgument(21))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_22", "22 channels", "AudioFileStreamer", arguments(intArgument(22))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_23", "23 channels", "AudioFileStreamer", arguments(intArgument(23))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_24", "24 channels", "AudioFileStreamer", arguments(intArgument(24))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_25", "25 channels", "AudioFileStreamer", arguments(intArgument(25))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_26", "26 channels", "AudioFileStreamer", arguments(intArgument(26))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_27", "27 channels", "AudioFileStreamer", arguments(intArgument(27))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_28", "28 channels", "AudioFileStreamer", arguments(intArgument(28))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_29", "29 channels", "AudioFileStreamer", arguments(intArgument(29))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_30", "30 channels", "AudioFileStreamer", arguments(intArgument(30))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_31", "31 channels", "AudioFileStreamer", arguments(intArgument(31))},
    {"Audio File\tPlayer\t", "com.zentor.AudioFileInput_32", "32 channels", "AudioFileStreamer", arguments(intArgument(32))},

    // Effects
    {"Effects\t", "com.zentor.MoogVCF", "Moog VCF", "MoogVCF", arguments()},
    {"Effects\t", "com.zentor.TimeDomainConvolver", "Time Domain Convolver", "TimeDomainConvolver", arguments()},
    {"Effects\t", "com.zentor.Didarevirizud", "Didarevirizud", "Didarevirizud", arguments()},
    {"Effects\t", "com.zentor.Dither", "Dither", "Dither", arguments()},
    {"Effects\t", "com.zentor.BufferGranulator", "Buffer Granulator", "BufferGranulator", arguments()},

    // Instruments
    {"Instruments\t", "com.zentor.TassikSampler", "Tassik Sampler", "CheapoSampler", arguments()},

    // Misc
    {"Misc\t", "com.zentor.SyncToDINSync", "Sync to DIN Sync", "SyncToDINSync", arguments()},
    {"Misc\t", "com.zentor.MatrixSequencer_4", "Matrix Sequencer (4x4)", "MatrixSequencer", arguments()},
    {"Misc\t", "com.zentor.MatrixSequencer_8", "Matrix Sequencer (8x8)", "MatrixSequencer", arguments(unsignedArgument(8), unsignedArgument(8))},
    {"Misc\t", "com.zentor.MIDIMatrixSequencer_4", "MIDI Matrix Sequencer (4x4)", "MatrixSequencer", arguments(unsignedArgument(4), unsignedArgument(4), unsignedArgument(1))},
    {"Misc\t", "com.zentor.MIDIMatrixSequencer_8", "MIDI Matrix Sequencer (8x8)", "MatrixSequencer", arguments(unsignedArgument(8), unsignedArgument(8), unsignedArgument(1))},
    {"Misc\t", "com.zentor.WaveFolder", "Wave Folder", "WaveFolder", arguments()},
    {"Misc\t", "com.zentor.Comment", "Comment", "TrunelComment", arguments()},

    // Misc / Variables Multi
    {"Misc\tVariables Multi\t", "com.zentor.VariablesMulti_8", "VariablesMulti 08", "VariablesMulti", arguments(unsignedArgument(8), boolArgument(false))},
    {"Misc\tVariables Multi\t", "com.zentor.VariablesMulti_16", "VariablesMulti 16", "VariablesMulti", arguments(unsignedArgument(16), boolArgument(false))},
    {"Misc\tVariables Multi\t", "com.zentor.VariablesMulti_32", "VariablesMulti 32", "VariablesMulti", arguments(unsignedArgument(32), boolArgument(false))},
    {"Misc\tVariables Multi\t", "com.zentor.VariablesMulti_64", "VariablesMulti 64", "VariablesMulti", arguments(unsignedArgument(64), boolArgument(false))},
    {"Misc\tVariables Multi\t", "com.zentor.VariablesMulti_96", "VariablesMulti 96", "VariablesMulti", arguments(unsignedArgument(96), boolArgument(false))},
    {"Misc\tVariables Multi\t", "com.zentor.VariablesMulti2_8", "Indexed VariablesMulti 08", "VariablesMulti", arguments(unsignedArgument(8), boolArgument(true))},
    {"Misc\tVariables Multi\t", "com.zentor.VariablesMulti2_16", "Indexed VariablesMulti 16", "VariablesMulti", arguments(unsignedArgument(16), boolArgument(true))},
    {"Misc\tVariables Multi\t", "com.zentor.VariablesMulti2_32", "Indexed VariablesMulti 32", "VariablesMulti", arguments(unsignedArgument(32), boolArgument(true))},
    {"Misc\tVariables Multi\t", "com.zentor.VariablesMulti2_64", "Indexed VariablesMulti 64", "VariablesMulti", arguments(unsignedArgument(64), boolArgument(true))},
    {"Misc\tVariables Multi\t", "com.zentor.VariablesMulti2_96", "Indexed VariablesMulti 96", "VariablesMulti", arguments(unsignedArgument(96), boolArgument(true))},

    // Misc / Audio Dummy
    {"Misc\tAudio Dummy\t", "com.zentor.Dummy_8", "008 channels", "AudioDummy", arguments(intArgument(8))},
    {"Misc\tAudio Dummy\t", "com.zentor.Dummy_16", "016 channels", "AudioDummy", arguments(intArgument(16))},
    {"Misc\tAudio Dummy\t", "com.zentor.Dummy_32", "032 channels", "AudioDummy", arguments(intArgument(32))},
    {"Misc\tAudio Dummy\t", "com.zentor.Dummy_64", "064 channels", "AudioDummy", arguments(intArgument(64))},
    {"Misc\tAudio Dummy\t", "com.zentor.Dummy_128", "128 channels", "AudioDummy", arguments(intArgument(128))},
    {"Misc\tAudio Dummy\t", "com.zentor.Dummy", "002 channels", "AudioDummy", arguments()},

    // Misc / Audio Dummy / Terminal
    {"Misc\tAudio Dummy\tTerminal\t", "com.zentor.DummyTerminal_8", "008 channels", "AudioDummy", arguments(unsignedArgument(8), boolArgument(true))},
    {"Misc\tAudio Dummy\tTerminal\t", "com.zentor.DummyTerminal_16", "016 channels", "AudioDummy", arguments(unsignedArgument(16), boolArgument(true))},
    {"Misc\tAudio Dummy\tTerminal\t", "com.zentor.DummyTerminal_32", "032 channels", "AudioDummy", arguments(unsignedArgument(32), boolArgument(true))},
    {"Misc\tAudio Dummy\tTerminal\t", "com.zentor.DummyTerminal_64", "064 channels", "AudioDummy", arguments(unsignedArgument(64), boolArgument(true))},
    {"Misc\tAudio Dummy\tTerminal\t", "com.zentor.DummyTerminal_128", "128 channels", "AudioDummy", arguments(unsignedArgument(128), boolArgument(true))},
    {"Misc\tAudio Dummy\tTerminal\t", "com.zentor.DummyTerminal", "002 channels", "AudioDummy", arguments(unsignedArgument(2), boolArgument(true))},

    // Misc
    {"Misc\t", "com.zentor.MIDIDummy", "MIDI Dummy", "MIDIDummy", arguments()},
    {"Misc\t", "com.zentor.MIDIDummyTerminal", "MIDI Dummy (Terminal)", "MIDIDummy", arguments(boolArgument(true))},
    {"Misc\t", "com.zentor.ZHIDToMIDI", "HID Data Extractor (MIDI)", "ZHIDToMIDI", arguments()},
    {"Misc\t", "com.zentor.KeyStroke", "Key Stroke", "KeyStroke", arguments()},
    {"Misc\t", "com.zentor.KeySender", "Key Sender", "KeySender", arguments()},
    {"Misc\t", "com.zentor.XY", "XY", "XY", arguments()},
    {"Misc\t", "com.zentor.SyncTransport", "Sync Transport", "SyncTransport", arguments()},
    {"Misc\t", "com.zentor.Clock", "Clock", "TrunelClock", arguments()},

    // Mixing
    {"Mixing\t", "com.zentor.Gain", "Gain", "Gain", arguments()},
    {"Mixing\t", "com.zentor.Pan", "Pan", "Pan", arguments()},
    {"Mixing\t", "com.zentor.StereoSqueezer", "Stereo Squeezer", "StereoSqueezer", arguments()},
    {"Mixing\t", "com.zentor.CrossFader", "Cross Fader", "CrossFader", arguments()},
    {"Mixing\t", "com.zentor.FaderCross", "Fader Cross", "FrossCader", arguments()},
    {"Mixing\t", "com.zentor.MonoMixer4", "Mono Mixer 04", "MixerStereoOut", arguments(unsignedShortArgument(4), unsignedShortArgument(1))},
    {"Mixing\t", "com.zentor.MonoMixer8", "Mono Mixer 08", "MixerStereoOut", arguments(unsignedShortArgument(8), unsignedShortArgument(1))},
    {"Mixing\t", "com.zentor.MonoMixer16", "Mono Mixer 16", "MixerStereoOut", arguments(unsignedShortArgument(16), unsignedShortArgument(1))},
    {"Mixing\t", "com.zentor.MonoMixer24", "Mono Mixer 24", "MixerStereoOut", arguments(unsignedShortArgument(24), unsignedShortArgument(1))},
    {"Mixing\t", "com.zentor.MonoMixer32", "Mono Mixer 32", "MixerStereoOut", arguments(unsignedShortArgument(32), unsignedShortArgument(1))},
    {"Mixing\t", "com.zentor.StereoMixer4", "Stereo Mixer 04", "MixerStereoOut", arguments(unsignedShortArgument(4), unsignedShortArgument(2))},
    {"Mixing\t", "com.zentor.StereoMixer8", "Stereo Mixer 08", "MixerStereoOut", arguments(unsignedShortArgument(8), unsignedShortArgument(2))},
    {"Mixing\t", "com.zentor.StereoMixer16", "Stereo Mixer 16", "MixerStereoOut", arguments(unsignedShortArgument(16), unsignedShortArgument(2))},
    {"Mixing\t", "com.zentor.StereoMixer24", "Stereo Mixer 24", "MixerStereoOut", arguments(unsignedShortArgument(24), unsignedShortArgument(2))},
    {"Mixing\t", "com.zentor.StereoMixer32", "Stereo Mixer 32", "MixerStereoOut", arguments(unsignedShortArgument(32), unsignedShortArgument(2))},

    // Mixing / Multi Gain
    {"Mixing\tMulti Gain\t", "com.zentor.MultiGain4", "Multi Gain 04", "MixerStraightOut", arguments(unsignedShortArgument(4))},
    {"Mixing\tMulti Gain\t", "com.zentor.MultiGain8", "Multi Gain 08", "MixerStraightOut", arguments(unsignedShortArgument(8))},
    {"Mixing\tMulti Gain\t", "com.zentor.MultiGain16", "Multi Gain 16", "MixerStraightOut", arguments(unsignedShortArgument(16))},
    {"Mixing\tMulti Gain\t", "com.zentor.MultiGain24", "Multi Gain 24", "MixerStraightOut", arguments(unsignedShortArgument(24))},
    {"Mixing\tMulti Gain\t", "com.zentor.MultiGain32", "Multi Gain 32", "MixerStraightOut", arguments(unsignedShortArgument(32))},

    // Mixing / Surround
    {"Mixing\tSurround\t", "com.zentor.DIV5", "Continuous Surround Panner", "DIV5", arguments()},
    {"Mixing\tSurround\t", "com.zentor.MonoITUMixer4", "Mono ITU Mixer 04", "MixerITUOut", arguments(unsignedShortArgument(4), unsignedShortArgument(1))},
    {"Mixing\tSurround\t", "com.zentor.MonoITUMixer8", "Mono ITU Mixer 08", "MixerITUOut", arguments(unsignedShortArgument(8), unsignedShortArgument(1))},
    {"Mixing\tSurround\t", "com.zentor.MonoITUMixer16", "Mono ITU Mixer 16", "MixerITUOut", arguments(unsignedShortArgument(16), unsignedShortArgument(1))},
    {"Mixing\tSurround\t", "com.zentor.MonoITUMixer24", "Mono ITU Mixer 24", "MixerITUOut", arguments(unsignedShortArgument(24), unsignedShortArgument(1))},
    {"Mixing\tSurround\t", "com.zentor.MonoITUMixer32", "Mono ITU Mixer 32", "MixerITUOut", arguments(unsignedShortArgument(32), unsignedShortArgument(1))},

    // Modulation
    {"Modulation\t", "com.zentor.ParameterModulator", "Parameter Modulator (Absolute)", "ParameterModulator", arguments(unsignedArgument(0), boolArgument(false))},
    {"Modulation\t", "com.zentor.ParameterModulatorTrigger", "Parameter Modulator (Absolute) Trigger", "ParameterModulator", arguments(unsignedArgument(0), boolArgument(true))},
    {"Modulation\t", "com.zentor.ParameterModulatorRelative", "Parameter Modulator (Relative)", "ParameterModulatorRelative", arguments(unsignedArgument(0), intArgument(0))},
    {"Modulation\t", "com.zentor.ParameterModulator1", "Parameter Modulator Passthrough (Absolute)", "ParameterModulator", arguments(unsignedArgument(1), boolArgument(false))},
    {"Modulation\t", "com.zentor.ParameterModulator1Trigger", "Parameter Modulator Passthrough (Absolute) Trigger", "ParameterModulator", arguments(unsignedArgument(1), boolArgument(true))},
    {"Modulation\t", "com.zentor.ParameterModulatorRelative1", "Parameter Modulator Passthrough (Relative)", "ParameterModulatorRelative", arguments(unsignedArgument(1), intArgument(0))},

    // Monitoring
    {"Monitoring\t", "com.zentor.AudioMonitor", "Audio Monitor", "AudioMonitor", arguments()},
    {"Monitoring\t", "com.zentor.AudioStats", "Audio Stats", "AudioStats", arguments()},
    {"Monitoring\t", "com.zentor.AudioStats.passthrough", "Audio Stats (Passthrough)", "AudioStats", arguments(boolArgument(true))},
    {"Monitoring\t", "com.zentor.AudioLevelMeter", "Level Meter", "AudioLevelMeter", arguments()},
    {"Monitoring\t", "com.zentor.MIDIMonitor", "MIDI Monitor", "MIDIMonitor", arguments()},
    {"Monitoring\t", "com.zentor.MIDIMonitor2", "MIDI Monitor2", "MIDIMonitor2", arguments()},
    {"Monitoring\t", "com.zentor.MIDIMonitor.Passthrough", "MIDI Monitor (Passthrough)", "MIDIMonitor", arguments(intArgument(0))},
    {"Monitoring\t", "com.zentor.MIDIMonitor2.Passthrough", "MIDI Monitor2 (Passthrough)", "MIDIMonitor2", arguments(intArgument(0))},
    {"Monitoring\t", "com.zentor.AudioValueDisplay", "Audio Value Display", "AudioValueDisplay", arguments(intArgument(0))},
    {"Monitoring\t", "com.zentor.AudioValueDisplay.Terminal", "Audio Value Display (Terminal)", "AudioValueDisplay", arguments(intArgument(1))},
    {"Monitoring\t", "com.zentor.MIDI.ValueDisplay", "MIDI Value Display", "MIDIValueDisplay", arguments(intArgument(0))},
    {"Monitoring\t", "com.zentor.MIDI.ValueDisplay.Terminal", "MIDI Value Display (Terminal)", "MIDIValueDisplay", arguments(intArgument(1))},

    // Monitoring / Spectral
    {"Monitoring\tSpectral\t", "com.zentor.FrequencyValueDisplay", "Frequency Value Display", "FrequencyValueDisplay", arguments(intArgument(0))},
    {"Monitoring\tSpectral\t", "com.zentor.FrequencyValueDisplay.Terminal", "Frequency Value Display (Terminal)", "FrequencyValueDisplay", arguments(intArgument(1))},
    {"Monitoring\tSpectral\t", "com.zentor.MagnitudeValueDisplay", "Magnitude Value Display", "MagnitudeValueDisplay", arguments(intArgument(0))},
    {"Monitoring\tSpectral\t", "com.zentor.MagnitudeValueDisplay.Terminal", "Magnitude Value Display (Terminal)", "MagnitudeValueDisplay", arguments(intArgument(1))},
    {"Monitoring\tSpectral\t", "com.zentor.FrequencyValueExtractor", "Frequency Value Extractor", "FrequencyValueExtractor", arguments(intArgument(0))},
    {"Monitoring\tSpectral\t", "com.zentor.FrequencyValueExtractor.Terminal", "Frequency Value Extractor (Terminal)", "FrequencyValueExtractor", arguments(intArgument(1))},
    {"Monitoring\tSpectral\t", "com.zentor.MagnitudeValueExtractor", "Magnitude Value Extractor", "MagnitudeValueExtractor", arguments(intArgument(0))},
    {"Monitoring\tSpectral\t", "com.zentor.MagnitudeValueExtractor.Terminal", "Magnitude Value Extractor (Terminal)", "MagnitudeValueExtractor", arguments(intArgument(1))},

    // Monitoring / WaveViewer
    {"Monitoring\tWaveViewer\t", "com.zentor.WaveViewer_1", "WaveViewer 01", "WaveViewer", arguments(unsignedArgument(1))},
    {"Monitoring\tWaveViewer\t", "com.zentor.WaveViewer_2", "WaveViewer 02", "WaveViewer", arguments(unsignedArgument(2))},
    {"Monitoring\tWaveViewer\t", "com.zentor.WaveViewer_4", "WaveViewer 04", "WaveViewer", arguments(unsignedArgument(4))},
    {"Monitoring\tWaveViewer\t", "com.zentor.WaveViewer_6", "WaveViewer 06", "WaveViewer", arguments(unsignedArgument(6))},
    {"Monitoring\tWaveViewer\t", "com.zentor.WaveViewer_8", "WaveViewer 08", "WaveViewer", arguments(unsignedArgument(8))},
    {"Monitoring\tWaveViewer\t", "com.zentor.WaveViewer_10", "WaveViewer 10", "WaveViewer", arguments(unsignedArgument(10))},

    // Routing / Audio Switchers
    {"Routing\tAudio Switchers\t", "com.zentor.AudioSwitcher", "Audio Switcher", "AudioSwitcher", arguments()},
    {"Routing\tAudio Switchers\t", "com.zentor.AudioSwitcher2S_16", "Audio Switcher Stereo (16 outs)", "AudioSwitcher2", arguments(intArgument(16), boolArgument(true))},
    {"Routing\tAudio Switchers\t", "com.zentor.AudioSwitcher2_32", "Audio Switcher (32 outs)", "AudioSwitcher2", arguments(intArgument(32))},
    {"Routing\tAudio Switchers\t", "com.zentor.AudioSwitcher2S_32", "Audio Switcher Stereo (32 outs)", "AudioSwitcher2", arguments(intArgument(32), boolArgument(true))},
    {"Routing\tAudio Switchers\t", "com.zentor.AudioSwitcher2_64", "Audio Switcher (64 outs)", "AudioSwitcher2", arguments(intArgument(64))},
    {"Routing\tAudio Switchers\t", "com.zentor.AudioSwitcher2S_64", "Audio Switcher Stereo (64 outs)", "AudioSwitcher2", arguments(intArgument(64), boolArgument(true))},
    {"Routing\tAudio Switchers\t", "com.zentor.AudioSwitcher2_128", "Audio Switcher (128 outs)", "AudioSwitcher2", arguments(intArgument(128))},
    {"Routing\tAudio Switchers\t", "com.zentor.AudioSwitcher2S_128", "Audio Switcher Stereo (128 outs)", "AudioSwitcher2", arguments(intArgument(128), boolArgument(true))},

    // Routing / Audio Matrices
    {"Routing\tAudio Matrices\t", "com.zentor.AudioMatrix", "Audio Matrix", "AudioMatrix", arguments()},
    {"Routing\tAudio Matrices\t", "com.zentor.AudioMatrix2S_8", "Audio Matrix Stereo (08)", "AudioMatrix2", arguments(intArgument(8), boolArgument(true))},
    {"Routing\tAudio Matrices\t", "com.zentor.AudioMatrix2_16", "Audio Matrix (16)", "AudioMatrix2", arguments(intArgument(16))},
    {"Routing\tAudio Matrices\t", "com.zentor.AudioMatrix2S_16", "Audio Matrix Stereo (16)", "AudioMatrix2", arguments(intArgument(16), boolArgument(true))},
    {"Routing\tAudio Matrices\t", "com.zentor.AudioMatrix2_32", "Audio Matrix (32)", "AudioMatrix2", arguments(intArgument(32))},
    {"Routing\tAudio Matrices\t", "com.zentor.AudioMatrix2S_32", "Audio Matrix Stereo (32)", "AudioMatrix2", arguments(intArgument(32), boolArgument(true))},
    {"Routing\tAudio Matrices\t", "com.zentor.AudioMatrix2_64", "Audio Matrix (64)", "AudioMatrix2", arguments(intArgument(64))},
    {"Routing\tAudio Matrices\t", "com.zentor.AudioMatrix2S_64", "Audio Matrix Stereo (64)", "AudioMatrix2", arguments(intArgument(64), boolArgument(true))},

    // Routing / Matrix Mixers
    {"Routing\tMatrix Mixers\t", "com.zentor.MatrixMixerS_4", "Matrix Mixer Stereo (04)", "MatrixMixer", arguments(unsignedArgument(4), boolArgument(true))},
    {"Routing\tMatrix Mixers\t", "com.zentor.MatrixMixer_4", "Matrix Mixer Mono (04)", "MatrixMixer", arguments(unsignedArgument(4), boolArgument(false))},
    {"Routing\tMatrix Mixers\t", "com.zentor.MatrixMixerS_8", "Matrix Mixer Stereo (08)", "MatrixMixer", arguments(unsignedArgument(8), boolArgument(true))},
    {"Routing\tMatrix Mixers\t", "com.zentor.MatrixMixer_8", "Matrix Mixer Mono (08)", "MatrixMixer", arguments(unsignedArgument(8), boolArgument(false))},
    {"Routing\tMatrix Mixers\t", "com.zentor.MatrixMixerS_16", "Matrix Mixer Stereo (16)", "MatrixMixer", arguments(unsignedArgument(16), boolArgument(true))},
    {"Routing\tMatrix Mixers\t", "com.zentor.MatrixMixer_16", "Matrix Mixer Mono (16)", "MatrixMixer", arguments(unsignedArgument(16), boolArgument(false))},

    // Routing / MIDI Switchers
    {"Routing\tMIDI Switchers\t", "com.zentor.MIDISwitcher", "MIDI Switcher", "MIDISwitcher", arguments()},
    {"Routing\tMIDI Switchers\t", "com.zentor.MIDISwitcher2", "MIDI Switcher 2 ports", "MIDISwitcher2", arguments()},
    {"Routing\tMIDI Switchers\t", "com.zentor.MIDISwitcher2_32", "MIDI Switcher 2 ports (32 outs)", "MIDISwitcher2", arguments(unsignedArgument(32))},
    {"Routing\tMIDI Switchers\t", "com.zentor.MIDISwitcher2_64", "MIDI Switcher 2 ports (64 outs)", "MIDISwitcher2", arguments(unsignedArgument(64))},
    {"Routing\tMIDI Switchers\t", "com.zentor.MIDISwitcher2_128", "MIDI Switcher 2 ports (128 outs)", "MIDISwitcher2", arguments(unsignedArgument(128))},

    // Routing / MIDI Matrices
    {"Routing\tMIDI Matrices\t", "com.zentor.MIDIMatrix", "MIDI Matrix", "MIDIMatrix", arguments()},
    {"Routing\tMIDI Matrices\t", "com.zentor.MIDIMatrix2_16", "MIDI Matrix (16)", "MIDIMatrix2", arguments(intArgument(16))},
    {"Routing\tMIDI Matrices\t", "com.zentor.MIDIMatrix2_32", "MIDI Matrix (32)", "MIDIMatrix2", arguments(intArgument(32))},
    {"Routing\tMIDI Matrices\t", "com.zentor.MIDIMatrix2_64", "MIDI Matrix (64)", "MIDIMatrix2", arguments(intArgument(64))},

    // Routing / Audio Input Selectors
    {"Routing\tAudio Input Selectors\t", "com.zentor.InputSelector", "Input Selector", "InputSelector", arguments()},
    {"Routing\tAudio Input Selectors\t", "com.zentor.InputSelector_16", "Input Selector (16)", "InputSelector", arguments(unsignedArgument(16), boolArgument(false))},
    {"Routing\tAudio Input Selectors\t", "com.zentor.InputSelector_32", "Input Selector (32)", "InputSelector", arguments(unsignedArgument(32), boolArgument(false))},
    {"Routing\tAudio Input Selectors\t", "com.zentor.InputSelector_64", "Input Selector (64)", "InputSelector", arguments(unsignedArgument(64), boolArgument(false))},
    {"Routing\tAudio Input Selectors\t", "com.zentor.InputSelectorS_8", "Input Selector Stereo (8)", "InputSelector", arguments(unsignedArgument(8), boolArgument(true))},
    {"Routing\tAudio Input Selectors\t", "com.zentor.InputSelectorS_16", "Input Selector Stereo (16)", "InputSelector", arguments(unsignedArgument(16), boolArgument(true))},
    {"Routing\tAudio Input Selectors\t", "com.zentor.InputSelectorS_32", "Input Selector Stereo (32)", "InputSelector", arguments(unsignedArgument(32), boolArgument(true))},
    {"Routing\tAudio Input Selectors\t", "com.zentor.InputSelectorS_64", "Input Selector Stereo (64)", "InputSelector", arguments(unsignedArgument(64), boolArgument(true))},

    // Routing / Audio Output Selectors
    {"Routing\tAudio Output Selectors\t", "com.zentor.OutputSelector", "Output Selector", "OutputSelector", arguments()},
    {"Routing\tAudio Output Selectors\t", "com.zentor.OutputSelector_16", "Output Selector (16)", "OutputSelector", arguments(unsignedArgument(16), boolArgument(false))},
    {"Routing\tAudio Output Selectors\t", "com.zentor.OutputSelector_32", "Output Selector (32)", "OutputSelector", arguments(unsignedArgument(32), boolArgument(false))},
    {"Routing\tAudio Output Selectors\t", "com.zentor.OutputSelector_64", "Output Selector (64)", "OutputSelector", arguments(unsignedArgument(64), boolArgument(false))},
    {"Routing\tAudio Output Selectors\t", "com.zentor.OutputSelectorS_8", "Output Selector Stereo (8)", "OutputSelector", arguments(unsignedArgument(8), boolArgument(true))},
    {"Routing\tAudio Output Selectors\t", "com.zentor.OutputSelectorS_16", "Output Selector Stereo (16)", "OutputSelector", arguments(unsignedArgument(16), boolArgument(true))},
    {"Routing\tAudio Output Selectors\t", "com.zentor.OutputSelectorS_32", "Output Selector Stereo (32)", "OutputSelector", arguments(unsignedArgument(32), boolArgument(true))},
    {"Routing\tAudio Output Selectors\t", "com.zentor.OutputSelectorS_64", "Output Selector Stereo (64)", "OutputSelector", arguments(unsignedArgument(64), boolArgument(true))},

    // Routing / MIDI Input Selectors
    {"Routing\tMIDI Input Selectors\t", "com.zentor.MIDIInputSelector_8", "MIDI Input Selector", "MIDIInputSelector", arguments(unsignedArgument(8))},
    {"Routing\tMIDI Input Selectors\t", "com.zentor.MIDIInputSelector_16", "MIDI Input Selector (16)", "MIDIInputSelector", arguments(unsignedArgument(16))},
    {"Routing\tMIDI Input Selectors\t", "com.zentor.MIDIInputSelector_32", "MIDI Input Selector (32)", "MIDIInputSelector", arguments(unsignedArgument(32))},
    {"Routing\tMIDI Input Selectors\t", "com.zentor.MIDIInputSelector_64", "MIDI Input Selector (64)", "MIDIInputSelector", arguments(unsignedArgument(64))},
    {"Routing\tMIDI Input Selectors\t", "com.zentor.MIDIInputSelector_128", "MIDI Input Selector (128)", "MIDIInputSelector", arguments(unsignedArgument(128))},

    // Routing / MIDI Output Selectors
    {"Routing\tMIDI Output Selectors\t", "com.zentor.MIDIOutputSelector_8", "MIDI Output Selector", "MIDIOutputSelector", arguments(unsignedArgument(8))},
    {"Routing\tMIDI Output Selectors\t", "com.zentor.MIDIOutputSelector_16", "MIDI Output Selector (16)", "MIDIOutputSelector", arguments(unsignedArgument(16))},
    {"Routing\tMIDI Output Selectors\t", "com.zentor.MIDIOutputSelector_32", "MIDI Output Selector (32)", "MIDIOutputSelector", arguments(unsignedArgument(32))},
    {"Routing\tMIDI Output Selectors\t", "com.zentor.MIDIOutputSelector_64", "MIDI Output Selector (64)", "MIDIOutputSelector", arguments(unsignedArgument(64))},
    {"Routing\tMIDI Output Selectors\t", "com.zentor.MIDIOutputSelector_128", "MIDI Output Selector (128)", "MIDIOutputSelector", arguments(unsignedArgument(128))},

    // Spectral
    {"Spectral\t", "com.zentor.FFT", "FFT", "FFT", arguments()},
    {"Spectral\t", "com.zentor.iFFT", "iFFT", "iFFT", arguments()},
    {"Spectral\t", "com.zentor.SpectralResynthesizer", "Resynthesizer", "SpectralResynthesizer", arguments()},
    {"Spectral\t", "com.zentor.SpectralCrossFader", "CrossFader", "SpectralCrossFader", arguments()},
    {"Spectral\t", "com.zentor.PitchScaler", "Pitch Scaler", "FrequencyScaler", arguments()},
    {"Spectral\t", "com.zentor.SpectralToMidi", "Spectral To MIDI", "SpectralToMIDI", arguments()},
    {"Spectral\t", "com.zentor.SpectralZorudeze", "Zorudeze", "SpectralZorudeze", arguments()},
    {"Spectral\t", "com.zentor.SpectralGraphEditor", "Graph EQ", "SpectralGraphEditor", arguments()},
    {"Spectral\t", "com.zentor.SpectralFreeze", "Freeze", "SpectralFreeze", arguments()},
    {"Spectral\t", "com.zentor.SpectralFileLooper", "File Looper", "SpectralFileLooper", arguments()},
    {"Spectral\t", "com.zentor.SpectralGraph", "Graph", "SpectralGraph", arguments()},
    {"Spectral\t", "com.zentor.SpectralToFreqAmp", "Spectral To Loudest Freq/Amp", "SpectralToFreqAmp", arguments()},
    {"Spectral\t", "com.zentor.SpectralBinDelay", "Bin Delay (wrong)", "SpectralBinDelay", arguments(boolArgument(false))},
    {"Spectral\t", "com.zentor.SpectralBinDelay2", "Bin Delay", "SpectralBinDelay", arguments(boolArgument(true))},
    {"Spectral\t", "com.zentor.SpectralSustain", "Sustain", "SpectralSustain", arguments()},
    {"Spectral\t", "com.zentor.SpectralInverter", "Inverter", "SpectralInverter", arguments()},

    // Spectral / Graph Analyzer
    {"Spectral\tGraph Analyzer\t", "com.zentor.SpectralGraphAnalyzer_1", "1 channel", "SpectralGraphAnalyzer", arguments(intArgument(1))},
    {"Spectral\tGraph Analyzer\t", "com.zentor.SpectralGraphAnalyzer_2", "2 channels", "SpectralGraphAnalyzer", arguments(intArgument(2))},
    {"Spectral\tGraph Analyzer\t", "com.zentor.SpectralGraphAnalyzer_4", "4 channels", "SpectralGraphAnalyzer", arguments(intArgument(4))},

    // Spectral / Frequency
    {"Spectral\tFrequency\t", "com.zentor.FrequencyBinaryOperator", "Binary Operator", "FrequencyBinaryOperator", arguments()},
    {"Spectral\tFrequency\t", "com.zentor.FrequencyGate", "Gate", "FrequencyGate", arguments()},
    {"Spectral\tFrequency\t", "com.zentor.FrequencyBuffer", "Buffer", "FrequencyBuffer", arguments()},
    {"Spectral\tFrequency\t", "com.zentor.FrequencyShifter", "Shifter", "FrequencyShifter", arguments()},
    {"Spectral\tFrequency\t", "com.zentor.FrequencyStretcher", "Stretcher", "FrequencyStretcher", arguments()},
    {"Spectral\tFrequency\t", "com.zentor.FrequencyBreeder", "Breeder", "FrequencyBreeder", arguments()},
    {"Spectral\tFrequency\t", "com.zentor.FrequencyInversion", "Inversion", "FrequencyInversion", arguments()},
    {"Spectral\tFrequency\t", "com.zentor.FrequencyLogicGate", "Logic Gate", "FrequencyLogicGate", arguments()},
    {"Spectral\tFrequency\t", "com.zentor.FrequencyVariable", "Variable", "FrequencyVariable", arguments()},

    // Spectral / Magnitude
    {"Spectral\tMagnitude\t", "com.zentor.MagBinaryOperator", "Binary Operator", "MagBinaryOperator", arguments()},
    {"Spectral\tMagnitude\t", "com.zentor.MagnitudeGate", "Gate", "MagnitudeGate", arguments()},
    {"Spectral\tMagnitude\t", "com.zentor.MagnitudeBuffer", "Buffer", "MagnitudeBuffer", arguments()},
    {"Spectral\tMagnitude\t", "com.zentor.MagnitudeScaler", "Scaler", "MagnitudeScaler", arguments()},
    {"Spectral\tMagnitude\t", "com.zentor.MagnitudeShifter", "Shifter", "MagnitudeShifter", arguments()},
    {"Spectral\tMagnitude\t", "com.zentor.MagnitudeStretcher", "Stretcher", "MagnitudeStretcher", arguments()},
    {"Spectral\tMagnitude\t", "com.zentor.MagnitudeBreeder", "Breeder", "MagnitudeBreeder", arguments()},
    {"Spectral\tMagnitude\t", "com.zentor.MagnitudeLogicGate", "Logic Gate", "MagnitudeLogicGate", arguments()},
    {"Spectral\tMagnitude\t", "com.zentor.MagnitudeVariable", "Variable", "MagnitudeVariable", arguments()},
};
// clang-format on

} // namespace

// Joins section and display name into one tab-separated path, built anew on each call. For the row
// com.zentor.Clip, the section "Building Blocks\tMath\t" and the name "Clip" give "Building
// Blocks\tMath\tClip", which is three levels. The display name alone does not identify a row:
// "Gate" stands both directly under Building Blocks and under its MIDI section. A slash is no
// separator, so "Gate/Trigger Divider" remains a single level.
std::string BuiltinModuleRow::menuPath() const
{
    // No separator is added between the two parts because each section in the table already ends
    // with a tab. A new row has to keep that tab: "Effects" without it, followed by "Dither",
    // would give the single level "EffectsDither".
    std::string path(menuSection);
    // The name is appended unchanged, including spaces at its ends. " 1 channel" keeps its leading
    // space, which puts it before "10 channels" in a plain byte-order sort.
    path += displayName;
    return path;
}

// The array is a compile-time constant with static storage, so it is ready even for a caller that
// runs during static initialisation, and its address stays valid until the program ends. Rows come
// in table order, and one section need not be contiguous: Misc rows appear both before and after
// the Audio Dummy rows, so a reader that groups by section cannot rely on neighbouring rows.
BuiltinModuleRows builtinModuleRows()
{
    // The count is the size of the whole array divided by the size of one row, so adding or
    // removing a row needs no change here. This works because rows is a true array in this scope;
    // the same expression on a pointer would not give the number of rows.
    return BuiltinModuleRows(rows, sizeof rows / sizeof rows[0]);
}

} // namespace zentor
