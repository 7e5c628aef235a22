#pragma once
// Test effect with four echo frames and three state passes per frame, drawn so that a
// test can read both back from the output: eight bands across the picture.
//   bands 0-3: echoTex0 .. echoTex3 at the centre (opaque);
//   band 4:    echoAge.xyz;  band 5: echoAge.w, echoCount / 8, the main pass's stateDt * 15;
//   band 6:    the state at the centre: count / 32, last stateIter / 4, the state pass's
//              stateDt * 15;
//   band 7:    the count the last state pass read from the one before it, / 32.
// Its "Delay" parameter sets the seconds between echo captures.
// Built into the echo_state test plug-in and linked directly by tests that need the object.
#include "framework/fx_base.h"
#include "host/ffglqs_param.h"

namespace kiv::test {

class EchoStateEffect : public FXBase {
 public:
  EchoStateEffect() {
    EnableState(1.0f, 3);
    EnableHistory(4);
    // The same interval as the framework's default until a test moves it.
    AddRange(ffglqs::ParamRange::Create("Delay", 0.1f, {0.0f, 1.0f}));
    SetupEffect(kSource, 0, 0, kFullFrameMask);
  }

 private:
  // The word inertia below keeps the framework's displacement out, so every pixel reads the
  // undisplaced coordinate.
  static constexpr const char* kSource = R"GLSL(
vec4 fxState( vec2 uv )
{
	vec4 previous = stateCell( uv );
	return vec4( previous.r + 1.0, float( stateIter ), stateDt * 15.0, previous.r );
}

void main()
{
	vec2 uv = i_uv / maxUV;
	int band = int( clamp( uv.x * 8.0, 0.0, 7.0 ) );
	vec4 state = stateCell( vec2( 0.5 ) );
	vec4 o = vec4( 0.0, 0.0, 0.0, 1.0 );
	if( band < 4 ) o = vec4( echoAt( band, vec2( 0.5 ) ).rgb, 1.0 );
	else if( band == 4 ) o = vec4( echoAge.xyz, 1.0 );
	else if( band == 5 ) o = vec4( echoAge.w, float( echoCount ) / 8.0, stateDt * 15.0, 1.0 );
	else if( band == 6 ) o = vec4( state.r / 32.0, state.g / 4.0, state.b, 1.0 );
	else o = vec4( state.a / 32.0, 0.0, 0.0, 1.0 );
	fragColor = clamp( o, 0.0, 1.0 );
}
)GLSL";
  static constexpr int kFullFrameMask = 2;
};

}  // namespace kiv::test
