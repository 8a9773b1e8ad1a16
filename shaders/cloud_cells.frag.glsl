// Point-cloud cell pass ("sentrylume-cloud"): one fragment per dot cell of the point-cloud look,
// drawn into a target of one texel per cell, row 0 the top row of cells. It stores the subject and
// edge strength at the cell's dot centre, which the composite would otherwise evaluate again for
// every pixel of the cell. Assembled like the composite, after the subject rules.

out vec2 cellValues;

void main()
{
    cellValues = cloudCellValues(floor(gl_FragCoord.xy));
}
